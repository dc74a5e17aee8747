import com.corvane.network.CVJReturnType;
import com.corvane.network.kynetlib.CVJCommMethod;

/** What the Java test programs share (they extend it): counted checks, their summary line and the serial link to the node. */
abstract class Checks {
    static final int COM_PORT = 7;

    private static int passed;
    private static int failed;

    protected Checks() {}

    static void check(String what, boolean ok) {
        if (ok) {
            ++passed;
        } else {
            ++failed;
            System.out.println("FAILED: " + what);
        }
    }

    static void checkCode(String what, int expected, CVJReturnType result) {
        final int code = result == null ? 0 : result.GetReturnCode();
        check(what + String.format(" (expected 0x%08X, got 0x%08X)", expected, code), result != null && code == expected);
    }

    /** A test step ended by something no check expected. */
    static void unexpected(Throwable t) {
        ++failed;
        System.out.println("FAILED: unexpected " + t);
        t.printStackTrace(System.out);
    }

    /** Prints "N passed, N failed"; true when nothing failed. */
    static boolean summary() {
        System.out.println(passed + " passed, " + failed + " failed");
        System.out.flush();
        return failed == 0;
    }

    /** The serial link to the simulated node on COM7. */
    static CVJCommMethod serial() { return new CVJCommMethod(1, 115200, COM_PORT, true, "", 0, "user", "secret"); }
}
