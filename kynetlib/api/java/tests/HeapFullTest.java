import com.corvane.network.kynetlib.CVInitJPI;
import com.corvane.network.kynetlib.CVJZone;
import com.corvane.network.kynetlib.CVMonitorJPI;
import com.corvane.network.monitors.AsyncErrorUpdate;
import com.corvane.network.monitors.AsyncStatusUpdate;
import com.corvane.network.monitors.CVMonitor;

import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.atomic.AtomicLong;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * A client whose Java heap is full while a burst of status updates arrives: the monitor's bridge cannot make the
 * update objects, so it cannot hand those updates over. Every update must still be accounted for: received, or told
 * lost by a loss warning through HandleAsyncErrorUpdate in its place, once the heap has room again; and the debug
 * trace's notices add up to the number told. Run with a small heap (-Xmx48m); the arguments are those of
 * RunJavaTest.sh. Prints one line per failed check and "N passed, N failed".
 */
public final class HeapFullTest extends NodeChecks {
    private static final int SUCCESS = 0xFF000000;
    private static final int GROUP = 0x80000002;
    private static final int BURST = 20000;
    private static final String LOST = " updates lost: no memory to queue them";

    /** Counts what arrives without allocating anything (its handlers run while the heap is full). */
    static final class Counting extends CVMonitor {
        final AtomicLong received = new AtomicLong();
        final AtomicLong told = new AtomicLong();
        final AtomicLong warnings = new AtomicLong();
        final AtomicLong outOfOrder = new AtomicLong();
        final AtomicLong unreadable = new AtomicLong();
        private long expected;  // the next update's number; only the bridge's thread touches it

        Counting(int id) { super(id); }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            if (update.inputs.length != 1 || update.inputs[0] != (int) (expected & 0xFFFF)) outOfOrder.incrementAndGet();
            ++expected;
            received.incrementAndGet();
        }

        @Override public void HandleAsyncErrorUpdate(AsyncErrorUpdate update) {
            final long count = countIn(update);
            if (count <= 0) {
                unreadable.incrementAndGet();
                return;
            }
            expected += count;
            warnings.incrementAndGet();
            told.addAndGet(count);
        }

        /** The count of a loss warning read as documented, or 0; allocates nothing. */
        private static long countIn(AsyncErrorUpdate update) {
            if (update.errorType != 1 || update.getRefinement() != 0 || update.getErrorClass() != 1
                || update.getErrorCode() != 1 || update.source != 0 || update.destination != 0) return 0;
            final String text = update.getErrorString();
            long count = 0;
            int i = 0;
            for (; i < text.length() && Character.isDigit(text.charAt(i)); ++i) count = 10 * count + (text.charAt(i) - '0');
            if (i == 0 || text.length() - i != LOST.length()) return 0;
            for (int j = 0; j < LOST.length(); ++j)
                if (text.charAt(i + j) != LOST.charAt(j)) return 0;
            return count;
        }

        long accounted() { return received.get() + told.get(); }
    }

    /** Reads the node's output from where it stands now; tells when an "ok" line came, allocating nothing. */
    static final class Answers {
        private final FileInputStream in;
        private final byte[] buffer = new byte[4096];
        private int state;  // 0 at a line start, 1 after "o", 2 after "ok", 3 inside another line

        Answers(Path nodeOut) throws IOException {
            in = new FileInputStream(nodeOut.toFile());
            while (in.read(buffer) > 0) {
            }
        }

        boolean okCame() throws IOException {
            for (int n; (n = in.read(buffer)) > 0;) {
                for (int i = 0; i < n; ++i) {
                    final byte b = buffer[i];
                    if (b == '\n') {
                        if (state == 2) return true;
                        state = 0;
                    } else {
                        state = state == 0 && b == 'o' ? 1 : state == 1 && b == 'k' ? 2 : 3;
                    }
                }
            }
            return false;
        }
    }

    /** Fills the heap with arrays, largest first, until not even a small one fits. */
    static Object[] fillHeap() {
        final Object[] held = new Object[4096];
        int n = 0;
        for (int size = 1 << 20; size >= 16 && n < held.length; size /= 4) {
            try {
                while (n < held.length) held[n++] = new byte[size];
            } catch (OutOfMemoryError full) {
                --n;
            }
        }
        return held;
    }

    private static long tracedLost() throws IOException {
        final String drive = System.getenv("CORVANE_DRIVE_C");
        check("the test runs with its own drive C", drive != null);
        if (drive == null) return -1;
        final Path trace = Path.of(drive, "kyDebug.txt");
        if (!Files.exists(trace)) return -1;
        final Matcher m = Pattern.compile("^JPIAsyncUpdateBridge: ([0-9]+) updates lost", Pattern.MULTILINE)
                              .matcher(Files.readString(trace, StandardCharsets.ISO_8859_1));
        long sum = 0;
        while (m.find()) sum += Long.parseLong(m.group(1));
        return sum;
    }

    private static void heapFull() throws Exception {
        final String what = "a burst while the Java heap is full";
        check(what + ": the heap is small (" + Runtime.getRuntime().maxMemory() + " bytes)",
              Runtime.getRuntime().maxMemory() <= 64L << 20);
        CVJZone zone = new CVJZone(serial(), null, null);
        checkCode(what + ": the zone opens", SUCCESS, CVInitJPI.CVZoneInit(zone));
        Counting monitor = new Counting(70);
        checkCode(what + ": the monitor registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, monitor));
        final Answers answers = new Answers(journal.resolveSibling("node.out"));
        final byte[] emit = ("emit 2 " + BURST + "\n").getBytes(StandardCharsets.ISO_8859_1);

        // While the heap is full nothing here allocates: the node is told through its pipe, its answer read into a
        // buffer made before, the waits are sleeps.
        Object[] held = fillHeap();
        control.write(emit);
        control.flush();
        boolean sent = false;
        for (int waited = 0; waited < 60000 && !(sent = answers.okCame()); waited += 20) Thread.sleep(20);
        Thread.sleep(1000);  // the bridge meets the full heap a while longer
        final long receivedWhileFull = monitor.received.get();
        held = null;
        System.gc();

        check(what + ": the node sent the burst", sent);
        // 10 s without anything new means the rest is gone.
        long seen = -1;
        while (monitor.accounted() < BURST && monitor.accounted() != seen) {
            seen = monitor.accounted();
            for (int waited = 0; waited < 10000 && monitor.accounted() == seen; waited += 20) Thread.sleep(20);
        }
        Thread.sleep(300);  // time for an update or a warning too many
        checkCode(what + ": the monitor is removed", SUCCESS, CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor));
        checkCode(what + ": the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
        final long received = monitor.received.get(), told = monitor.told.get();
        System.out.println(what + ": " + received + " received (" + receivedWhileFull + " while full), " + told
                           + " told lost in " + monitor.warnings.get() + " loss records");
        check(what + ": updates were lost and told (" + monitor.warnings.get() + " loss records)",
              monitor.warnings.get() >= 1 && told > 0);
        check(what + ": received + told = sent (" + received + " + " + told + ")", received + told == BURST);
        check(what + ": in order, every gap told in its place (" + monitor.outOfOrder.get() + " out of order)",
              monitor.outOfOrder.get() == 0);
        check(what + ": every error update is a loss warning as documented (" + monitor.unreadable.get() + ")",
              monitor.unreadable.get() == 0);
        final long traced = tracedLost();
        check(what + ": the trace's notices count what was told (" + traced + " of " + told + ")", traced == told);
    }

    public static void main(String[] args) {
        try {
            journal = Path.of(args[1]);
            control = new FileOutputStream(args[2]);
            heapFull();
        } catch (Throwable t) {
            unexpected(t);
        }
        System.exit(summary() ? 0 : 1);
    }
}
