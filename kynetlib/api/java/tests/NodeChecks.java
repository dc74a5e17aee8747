import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;

/** What the monitor tests share besides the checks: the simulated node's control pipe and the bridge's threads "user". */
abstract class NodeChecks extends Checks {
    static final long WAIT_MS = 10000;

    /** The node's control pipe, opened by main from the runner's arguments. */
    static OutputStream control;

    /** One control line to the simulated node, as Latin-1 bytes. */
    static void node(String line) throws IOException {
        control.write((line + "\n").getBytes(StandardCharsets.ISO_8859_1));
        control.flush();
    }

    static long userThreads() {
        return Thread.getAllStackTraces().keySet().stream().filter(t -> "user".equals(t.getName())).count();
    }

    /** True when the number of bridge threads reaches `count` within WAIT_MS. */
    static boolean userThreadsBecome(long count) throws InterruptedException {
        for (long waited = 0; waited < WAIT_MS && userThreads() != count; waited += 50) Thread.sleep(50);
        return userThreads() == count;
    }
}
