import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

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

    /** The node's request journal, set by main from the runner's arguments; its answers are in node.out beside it. */
    static Path journal;

    /** Lines of the node's journal that contain `text`. */
    static long journalCount(String text) throws IOException {
        return Files.readAllLines(journal).stream().filter(line -> line.contains(text)).count();
    }

    private static long answers() throws IOException {
        return Files.readAllLines(journal.resolveSibling("node.out")).stream().filter("ok"::equals).count();
    }

    /** One control line to the node, waiting up to `millis` for its "ok" (a burst is answered once it was sent). */
    static boolean nodeDone(String line, long millis) throws IOException, InterruptedException {
        final long before = answers();
        node(line);
        for (long waited = 0; waited < millis && answers() == before; waited += 25) Thread.sleep(25);
        return answers() > before;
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
