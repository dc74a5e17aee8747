import com.corvane.network.CVJReturnType;
import com.corvane.network.kynetlib.CVInitJPI;
import com.corvane.network.kynetlib.CVTranslateJPI;

/**
 * Loops of native calls made from Java code, as a Java client makes them: the benchmark calls a loop
 * through JNI once per batch, so the call from C into the VM does not count in each native call.
 */
public final class CheapCalls {
    private CheapCalls() {}

    /** SetLibraryAddress count times; the number of calls that did not succeed. */
    public static int setLibraryAddress(int address, int count) {
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            CVJReturnType result = CVInitJPI.SetLibraryAddress(address);
            if (!result.IsSuccess()) ++failed;
        }
        return failed;
    }

    /** CVTranslateReturnCode count times; the total length of the names. */
    public static int translateReturnCode(int code, int count) {
        int length = 0;
        for (int i = 0; i < count; ++i) length += CVTranslateJPI.CVTranslateReturnCode(code).length();
        return length;
    }
}
