import com.corvane.network.CVJReturnType;
import com.corvane.network.kynetlib.CVDiscoverJPI;
import com.corvane.network.kynetlib.CVInitJPI;
import com.corvane.network.kynetlib.CVJZone;

/**
 * The library makes its CVJReturnType results by the class's constructor: run with a CVJReturnType whose
 * constructor marks its objects (constructed/) ahead of kynetlib.jar on the class path, every result carries the
 * mark, those of the library's own codes (made once when it loads) and those made at the call alike. Arguments as
 * the runner gives them (not used).
 */
public final class ReturnTypeConstructionTest extends Checks {
    private static final int BAD_VALUE = 0xFF020002;
    private static final int UNKNOWN_ZONE = 0xFD0D0009;

    /** The mark of the class on the class path; false (and a failed check) when it has none. */
    private static boolean constructed(String what, CVJReturnType result) {
        try {
            return (Boolean) CVJReturnType.class.getMethod("IsConstructed").invoke(result);
        } catch (ReflectiveOperationException e) {
            check(what + ": the marking CVJReturnType is first on the class path (" + e + ")", false);
            return false;
        }
    }

    public static void main(String[] args) {
        try {
            CVJReturnType refused = CVDiscoverJPI.CVPingNode(null, 0);
            checkCode("a null zone object is refused", BAD_VALUE, refused);
            check("the result of a refusal was made by the constructor", constructed("refusal", refused));
            CVJReturnType unknown = CVInitJPI.CVCommDestroy(new CVJZone(0x7FFFFFF0));
            checkCode("an unknown zone", UNKNOWN_ZONE, unknown);
            check("the result for an unknown zone was made by the constructor", constructed("unknown zone", unknown));
        } catch (Throwable t) {
            unexpected(t);
        }
        System.exit(summary() ? 0 : 1);
    }
}
