import com.corvane.network.CVJReturnType;
import com.corvane.network.kynetlib.CVControlJPI;
import com.corvane.network.kynetlib.CVDiscoverJPI;
import com.corvane.network.kynetlib.CVInitJPI;
import com.corvane.network.kynetlib.CVJCommMethod;
import com.corvane.network.kynetlib.CVJZone;
import com.corvane.network.kynetlib.CVMonitorJPI;
import com.corvane.network.monitors.AsyncErrorUpdate;
import com.corvane.network.monitors.AsyncStatusUpdate;
import com.corvane.network.monitors.CVMonitor;

import java.io.FileOutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * The Java interface as a client in an ordinary host meets it, one row per run (its name is the fourth argument,
 * after the test data folder, the node's journal and its control pipe): handlers that remove each other, removals
 * and closes while a handler sleeps, result arrays that keep what the call did not write, slow handlers and bursts of
 * 50,000 updates that must still receive every update, and a removed monitor whose backlog must not stay in memory.
 * Prints one line per failed check and "N passed, N failed".
 */
public final class KynetLibHostTest extends NodeChecks {
    private static final int SUCCESS = 0xFF000000;
    private static final int MONITOR_FAILURE = 0xFD0D000C;
    private static final int GROUP = 0x80000002;
    private static final int ALL = 0xFFFFFF;
    private static final int OTHER_GROUP = 0x80000003;

    private static Path testdata;

    private static CVJZone serialZone(String what) {
        CVJZone zone = new CVJZone(serial(), null, null);
        checkCode(what + ": the zone opens", SUCCESS, CVInitJPI.CVZoneInit(zone));
        return zone;
    }

    private static CVJZone fileZone(String name) {
        CVJZone zone = new CVJZone(new CVJCommMethod(0, 0, 0, false, testdata.resolve(name).toString(), 0, "", ""),
                                   null, null);
        checkCode(name + " opens", SUCCESS, CVInitJPI.CVZoneInit(zone));
        return zone;
    }

    // ------------------------------------------------------------ two handlers that remove each other

    /** On its first update, waits until the other monitor's handler runs too, then removes that monitor. */
    static final class Remover extends CVMonitor {
        final CVJZone zone;
        final CountDownLatch bothInside;
        final CountDownLatch done = new CountDownLatch(1);
        final AtomicBoolean first = new AtomicBoolean(true);
        volatile CVMonitor other;
        volatile CVJReturnType result;
        volatile long tookMs = -1;

        Remover(int id, CVJZone zone, CountDownLatch bothInside) {
            super(id);
            this.zone = zone;
            this.bothInside = bothInside;
        }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            if (!first.getAndSet(false)) return;
            bothInside.countDown();
            try {
                bothInside.await(WAIT_MS, TimeUnit.MILLISECONDS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            final long start = System.nanoTime();
            result = CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, other);
            tookMs = (System.nanoTime() - start) / 1000000;
            done.countDown();
        }
    }

    private static void handlersRemoveEachOther() throws Exception {
        final String what = "two handlers remove each other";
        CVJZone zone = serialZone(what);
        CountDownLatch bothInside = new CountDownLatch(2);
        Remover a = new Remover(60, zone, bothInside);
        Remover b = new Remover(61, zone, bothInside);
        a.other = b;
        b.other = a;
        checkCode(what + ": monitor a registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, a));
        checkCode(what + ": monitor b registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, b));
        node("emit 2 1");
        check(what + ": both handlers run at once", bothInside.await(WAIT_MS, TimeUnit.MILLISECONDS));
        final boolean ended = a.done.await(5, TimeUnit.SECONDS) & b.done.await(5, TimeUnit.SECONDS);
        check(what + ": both removals return", ended);
        check(what + ": each within a second (took " + a.tookMs + " and " + b.tookMs + " ms)",
              ended && a.tookMs < 1000 && b.tookMs < 1000);
        checkCode(what + ": a's removal of b", SUCCESS, a.result);
        checkCode(what + ": b's removal of a", SUCCESS, b.result);
        checkCode(what + ": the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
        check(what + ": no bridge thread left", userThreadsBecome(0));
    }

    // ------------------------------------------------------------ a close or a removal while another thread removes

    /**
     * Another thread removes a monitor whose handler sleeps; meanwhile the main thread closes the zone (close) or
     * removes the same monitor (remove): its call returns after the handler.
     */
    private static void duringRemoval(boolean close) throws Exception {
        final String what = close ? "a close during another thread's removal" : "a removal during another thread's";
        CVJZone zone = serialZone(what);
        SleepingMonitor monitor = new SleepingMonitor(62);
        checkCode(what + ": the monitor registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, monitor));
        node("emit 2 1");
        check(what + ": the handler is called", monitor.entered.await(WAIT_MS, TimeUnit.MILLISECONDS));
        final CVJReturnType[] removal = new CVJReturnType[1];
        Thread remover = new Thread(() -> removal[0] = CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor), "remover");
        remover.start();
        Thread.sleep(300);  // the remover has taken the monitor and waits for its handler
        check(what + ": the handler still sleeps", !monitor.returned);
        CVJReturnType result = close ? CVInitJPI.CVCommDestroy(zone) : CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor);
        final boolean after = monitor.returned;
        checkCode(what + ": the main thread's call", close ? SUCCESS : MONITOR_FAILURE, result);
        check(what + ": it returned after the handler", after);
        remover.join(WAIT_MS);
        checkCode(what + ": the other thread's removal", SUCCESS, removal[0]);
        if (!close) checkCode(what + ": the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
        check(what + ": no bridge thread left", userThreadsBecome(0));
    }

    // ------------------------------------------------------------ slow handlers and bursts

    /** Keeps the first input of every status update, taking delayMs per update (0: no pause). */
    static class Counting extends CVMonitor {
        final int delayMs;
        final List<Integer> sources = new ArrayList<>();

        Counting(int id, int delayMs) {
            super(id);
            this.delayMs = delayMs;
        }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            if (delayMs > 0) {
                try {
                    Thread.sleep(delayMs);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            }
            synchronized (this) {
                sources.add(update.inputs[0]);
                notifyAll();
            }
        }

        synchronized boolean await(int n, long millis) throws InterruptedException {
            final long end = System.currentTimeMillis() + millis;
            for (long left = millis; sources.size() < n && left > 0; left = end - System.currentTimeMillis()) wait(left);
            return sources.size() >= n;
        }

        /** True once n arrived; false when none arrived for quietMillis before that. */
        synchronized boolean awaitWhileArriving(int n, long quietMillis) throws InterruptedException {
            for (int seen = -1; sources.size() < n && sources.size() != seen;) {
                seen = sources.size();
                await(n, quietMillis);
            }
            return sources.size() >= n;
        }

        synchronized int received() { return sources.size(); }
    }

    /** Counts status updates and keeps nothing of them (its Java heap does not grow with them). */
    static final class Tally extends CVMonitor {
        private int count;

        Tally(int id) { super(id); }

        @Override public synchronized void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            ++count;
            notifyAll();
        }

        synchronized boolean await(int n, long millis) throws InterruptedException {
            final long end = System.currentTimeMillis() + millis;
            for (long left = millis; count < n && left > 0; left = end - System.currentTimeMillis()) wait(left);
            return count >= n;
        }

        synchronized int received() { return count; }
    }

    /** A line of /proc/self/status in kB ("VmHWM", "VmRSS"), -1 when it cannot be read. */
    private static long statusKilobytes(String field) throws Exception {
        for (String line : Files.readAllLines(Path.of("/proc/self/status")))
            if (line.startsWith(field + ":")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        return -1;
    }

    /**
     * The node sends `count` status updates at once to a handler that takes delayMs per update: every one arrives,
     * in the order sent (the node numbers them from 0 in the first input). The wait only tells an arrival from a
     * loss: the node sends the burst within seconds, and a handler that goes on receiving is waited for as long as it
     * does; 30 s without an update means the rest is lost, under any build.
     */
    private static void burst(int count, int delayMs) throws Exception {
        final String what = count + " updates to a " + delayMs + " ms handler";
        CVJZone zone = serialZone(what);
        Counting monitor = new Counting(63, delayMs);
        checkCode(what + ": the monitor registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, monitor));
        node("emit 2 " + count);
        check(what + ": all arrive", monitor.awaitWhileArriving(count, 30000));
        Thread.sleep(500);  // time for an update too many
        synchronized (monitor) {
            check(what + ": " + count + " received (got " + monitor.sources.size() + ")", monitor.sources.size() == count);
            int firstOut = -1;
            for (int i = 0; i < monitor.sources.size() && firstOut < 0; ++i)
                if (monitor.sources.get(i) != i) firstOut = i;
            check(what + ": in order (first out of order at " + firstOut + ")", firstOut < 0);
        }
        System.out.println(what + ": peak memory (VmHWM) " + statusKilobytes("VmHWM") + " kB");
        checkCode(what + ": the monitor is removed", SUCCESS, CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor));
        checkCode(what + ": the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
    }

    // ------------------------------------------------------------ a burst while memory for the backlog runs out

    /**
     * Keeps every update (its first input) and every lost-updates warning (its count) in arrival order; its first
     * update waits until `release` opens.
     */
    static final class Recording extends CVMonitor {
        static final String LOST = " updates lost: no memory to queue them";
        final CountDownLatch release = new CountDownLatch(1);
        final List<long[]> items = new ArrayList<>();  // {0, source} or {1, count}
        final List<String> faults = new ArrayList<>();
        boolean first = true;

        Recording(int id) { super(id); }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            final boolean hold;
            synchronized (this) {
                items.add(new long[] {0, update.inputs[0]});
                hold = first;
                first = false;
                notifyAll();
            }
            if (!hold) return;
            try {
                release.await(120, TimeUnit.SECONDS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }

        @Override public synchronized void HandleAsyncErrorUpdate(AsyncErrorUpdate update) {
            final String text = update.getErrorString();
            final boolean reads = update.errorType == 1 && update.getRefinement() == 0 && update.getErrorClass() == 1
                && update.getErrorCode() == 1 && update.source == 0 && update.destination == 0
                && text.matches("[1-9][0-9]*" + LOST);
            if (!reads) faults.add(update.errorType + " " + update.getRefinement() + " " + update.getErrorClass() + " "
                                   + update.getErrorCode() + " \"" + text + "\"");
            items.add(new long[] {1, reads ? Long.parseLong(text.substring(0, text.indexOf(' '))) : 0});
            notifyAll();
        }

        /** Updates received plus updates told lost. */
        synchronized long accounted() {
            long n = 0;
            for (long[] item : items) n += item[0] == 0 ? 1 : item[1];
            return n;
        }

        /** True once n are accounted for; false when nothing new came for quietMillis before that. */
        synchronized boolean awaitAccounted(long n, long quietMillis) throws InterruptedException {
            for (long seen = -1; accounted() < n && accounted() != seen;) {
                seen = accounted();
                final long end = System.currentTimeMillis() + quietMillis;
                for (long left = quietMillis; accounted() < n && left > 0; left = end - System.currentTimeMillis())
                    wait(left);
            }
            return accounted() >= n;
        }
    }

    /**
     * The tests' copy of the library (KYNETLIB_TEST_BACKLOG_LIMIT, set for this row by its test) lets each backlog queue
     * hold that many records and treats one more as memory that ran out. The handler holds its first update while
     * the node sends 6,000 more (the ping's answer comes after them on the line, so the library has taken them all
     * in); then a second burst of 500 follows. Every update that was queued arrives in order, and each gap is told in
     * its place by an error update with the number lost; together they account for every update sent.
     */
    private static void backlogLoss() throws Exception {
        final String what = "a burst while the backlog runs out";
        final int held = 6000;
        final int later = 500;
        final String limit = System.getenv("KYNETLIB_TEST_BACKLOG_LIMIT");
        check(what + ": the test sets the backlog limit below half the burst",
              limit != null && 2 * Long.parseLong(limit) + 1 < held);
        CVJZone zone = serialZone(what);
        Recording monitor = new Recording(67);
        checkCode(what + ": the monitor registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, monitor));
        check(what + ": the node sends the held burst", nodeDone("emit 2 " + held, 60000));
        checkCode(what + ": the node answers a ping after it", SUCCESS, CVDiscoverJPI.CVPingNode(zone, 0x123456));
        monitor.release.countDown();
        // The waits only tell an arrival from a loss: 30 s without an update means the rest is gone.
        check(what + ": the held burst is accounted for", monitor.awaitAccounted(held, 30000));
        check(what + ": the node sends the later burst", nodeDone("emit 2 " + later, 60000));
        check(what + ": the later burst is accounted for", monitor.awaitAccounted(held + later, 30000));
        Thread.sleep(500);  // time for an update too many
        checkCode(what + ": the monitor is removed", SUCCESS, CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor));
        checkCode(what + ": the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
        synchronized (monitor) {
            check(what + ": every loss record reads as documented " + monitor.faults, monitor.faults.isEmpty());
            // Each update is the one expected next; a loss record moves the expectation on by its count.
            long expected = 0, lost = 0, received = 0;
            int warnings = 0, warningsLater = 0, burst = held, firstOut = -1;
            for (int i = 0; i < monitor.items.size() && firstOut < 0; ++i) {
                final long[] item = monitor.items.get(i);
                if (item[0] == 1) {
                    if (burst == held) ++warnings; else ++warningsLater;
                    lost += item[1];
                    expected += item[1];
                } else if (item[1] != expected) {
                    firstOut = i;
                } else {
                    ++received;
                    ++expected;
                }
                if (burst == held && expected == held) {
                    burst = later;
                    expected = 0;
                }
            }
            check(what + ": in order, every gap told (first out at " + firstOut + ")", firstOut < 0);
            check(what + ": both bursts accounted for", burst == later && expected == later);
            check(what + ": the held burst's loss is told (" + warnings + " records)", warnings >= 1);
            check(what + ": nothing of the later burst is lost (" + warningsLater + " records)", warningsLater == 0);
            check(what + ": received and lost make every update sent", received + lost == held + later);
            System.out.println(what + ": " + received + " received, " + lost + " told lost in " + warnings
                               + " records");
        }
    }

    // ------------------------------------------------------------ a removed monitor's backlog

    /** Its first handler call waits until `release` opens; the calls are counted. */
    static final class Gate extends CVMonitor {
        final CountDownLatch entered = new CountDownLatch(1);
        final CountDownLatch release = new CountDownLatch(1);
        final AtomicInteger calls = new AtomicInteger();

        Gate(int id) { super(id); }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            if (calls.getAndIncrement() > 0) return;
            entered.countDown();
            try {
                release.await(WAIT_MS, TimeUnit.MILLISECONDS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
    }

    /** RSS after the collector ran, in kB. */
    private static long settledKilobytes() throws Exception {
        for (int i = 0; i < 3; ++i) {
            System.gc();
            Thread.sleep(100);
        }
        return statusKilobytes("VmRSS");
    }

    /**
     * A held monitor is given `count` updates (a fast monitor of all traffic, which has a translator of its own, shows
     * they all reached the library), then removed while its handler still holds the first one. Returns how far the process's memory grew
     * from before the updates to after the removal.
     */
    private static long heldAndRemoved(String what, CVJZone zone, Tally witness, int id, int count) throws Exception {
        Gate held = new Gate(id);
        final long before = settledKilobytes();
        checkCode(what + ": the held monitor registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, held));
        final int seen = witness.received();
        node("emit 2 " + count);
        check(what + ": the held handler is called", held.entered.await(WAIT_MS, TimeUnit.MILLISECONDS));
        check(what + ": the witness gets all " + count, witness.await(seen + count, 60000));
        // The removal begins while the handler holds the first update; it returns once that call did.
        Thread opener = new Thread(() -> {
            try {
                Thread.sleep(300);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            held.release.countDown();
        });
        opener.start();
        checkCode(what + ": the held monitor is removed", SUCCESS, CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, held));
        opener.join();
        check(what + ": the removed monitor got no update after the first (got " + held.calls.get() + ")",
              held.calls.get() == 1);
        return settledKilobytes() - before;
    }

    private static void removedBacklog() throws Exception {
        final String what = "a removed monitor's backlog of 20000";
        final int count = 20000;
        CVJZone zone = serialZone(what);
        // The monitors of one address get each update in turn: the witness watches all traffic instead.
        Tally witness = new Tally(64);
        checkCode(what + ": the witness registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, ALL, witness));
        // Warm-up: the Java side of the witness's updates takes its room, and a first backlog is left behind a
        // removal (freed there, it makes the room for the next one).
        for (int i = 1; i <= 2; ++i) {
            node("emit 2 " + count);
            check(what + ": the witness gets the warm-up's updates", witness.await(i * count, 60000));
        }
        heldAndRemoved(what + " (warm-up)", zone, witness, 65, count);
        // A round leaves a backlog of count - 1 updates (waiting as packets, about 110 bytes each) behind a removed
        // monitor. Freed at the removal, the warm-up's backlog makes the room for this round's (or went back to the
        // system), and the process does not grow; a backlog kept after its removal makes this round's take new memory.
        final long backlog = (count - 1) * 110L / 1024;
        final long grown = heldAndRemoved(what, zone, witness, 66, count);
        System.out.println(what + ": the process grew by " + grown + " kB over the removal");
        // The allocator of a sanitizer holds freed memory back on purpose: no figure to compare there.
        final String preload = System.getenv("LD_PRELOAD");
        if (preload == null || !preload.contains("asan"))
            check(what + ": the removed backlog left no memory behind (grew " + grown + " kB; a kept backlog holds "
                  + backlog + " kB)", grown < backlog / 2);
        checkCode(what + ": the witness is removed", SUCCESS, CVMonitorJPI.CVRemoveCVMonitor(zone, ALL, witness));
        checkCode(what + ": the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
        check(what + ": no bridge thread left", userThreadsBecome(0));
    }

    // ------------------------------------------------------------ a held handler's backlog

    /** A Counting monitor whose first call returns only once released. */
    static final class HeldInOrder extends Counting {
        final CountDownLatch entered = new CountDownLatch(1);
        final CountDownLatch release = new CountDownLatch(1);

        HeldInOrder(int id) { super(id, 0); }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            if (entered.getCount() > 0) {
                entered.countDown();
                try {
                    release.await();
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            }
            super.HandleAsyncStatusUpdate(update);
        }

        /**
         * The first index out of order, -1 when none is: update 0 numbered 0, then update i numbered i - 1 (modulo
         * 65536: the node's numbers are 16 bits).
         */
        synchronized int firstOutOfOrder() {
            if (!sources.isEmpty() && sources.get(0) != 0) return 0;
            for (int i = 1; i < sources.size(); ++i)
                if (sources.get(i) != ((i - 1) & 0xFFFF)) return i;
            return -1;
        }
    }

    /**
     * A handler holds its first update while the rest of a burst of 100,000 arrives. Each update behind waits in the
     * library as the packet it came in: the process grows by at most 128 bytes per update behind (a decoded copy is
     * about 900). Once the handler returns, every update reaches it, in the order sent. The Java heap is committed
     * and touched at the start (see the test list), so that the process's growth is the library's.
     */
    private static void heldBurst() throws Exception {
        final String what = "a held handler behind a burst of 100000";
        final int count = 100000;
        CVJZone zone = serialZone(what);
        // The link keeps the order of what the node sends: an update of another matrix sent after the burst arrives
        // after every update of the burst.
        Tally marker = new Tally(70);
        checkCode(what + ": the marker's monitor registers", SUCCESS,
                  CVMonitorJPI.CVRegisterCVMonitor(zone, OTHER_GROUP, marker));
        HeldInOrder held = new HeldInOrder(71);
        checkCode(what + ": the held monitor registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, held));
        node("emit 2 1");
        check(what + ": the held handler is called", held.entered.await(WAIT_MS, TimeUnit.MILLISECONDS));
        final long before = settledKilobytes();
        node("emit 2 " + (count - 1));
        node("emit 3 1");
        check(what + ": the burst has arrived", marker.await(1, 120000));
        final long grown = settledKilobytes() - before;
        final long perUpdate = grown * 1024 / (count - 1);
        System.out.println(what + ": the process grew by " + grown + " kB, " + perUpdate + " bytes per update behind");
        // The allocator of a sanitizer holds memory back on purpose: no figure to compare there.
        final String preload = System.getenv("LD_PRELOAD");
        if (preload == null || !preload.contains("asan"))
            check(what + ": at most 128 bytes per update behind (" + perUpdate + ")", perUpdate <= 128);
        held.release.countDown();
        check(what + ": the held monitor gets all " + count, held.await(count, 120000));
        // The node numbers each emit's updates from 0: the first update, then 0 .. count - 2.
        check(what + ": in the order sent (first out of order: " + held.firstOutOfOrder() + ")",
              held.firstOutOfOrder() == -1);
        checkCode(what + ": the held monitor is removed", SUCCESS, CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, held));
        checkCode(what + ": the marker's monitor is removed", SUCCESS,
                  CVMonitorJPI.CVRemoveCVMonitor(zone, OTHER_GROUP, marker));
        checkCode(what + ": the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
        check(what + ": no bridge thread left", userThreadsBecome(0));
    }

    /**
     * Two monitors of one address, one taking 1 ms per update: the monitors of an address get each update in turn, so
     * the fast one waits with the slow one, and both get every update of a burst far longer than what the library
     * holds decoded, in the order sent.
     */
    private static void sharedAddress() throws Exception {
        final String what = "a slow and a fast monitor of one address, a burst of 3000";
        final int count = 3000;
        CVJZone zone = serialZone(what);
        Counting slow = new Counting(72, 1);
        Counting fast = new Counting(73, 0);
        checkCode(what + ": the slow monitor registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, slow));
        checkCode(what + ": the fast monitor registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, fast));
        node("emit 2 " + count);
        for (Counting monitor : new Counting[] {slow, fast}) {
            final String who = what + (monitor == slow ? ": the slow one" : ": the fast one");
            check(who + " gets all " + count + " (got " + monitor.received() + ")",
                  monitor.awaitWhileArriving(count, 30000));
            synchronized (monitor) {
                int firstOut = -1;
                for (int i = 0; i < monitor.sources.size() && firstOut < 0; ++i)
                    if (monitor.sources.get(i) != i) firstOut = i;
                check(who + ": in the order sent (first out of order: " + firstOut + ")", firstOut == -1);
            }
        }
        checkCode(what + ": the slow monitor is removed", SUCCESS, CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, slow));
        checkCode(what + ": the fast monitor is removed", SUCCESS, CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, fast));
        checkCode(what + ": the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
        check(what + ": no bridge thread left", userThreadsBecome(0));
    }

    /** Closes a zone from its handler, on the first update; keeps the code the close returned. */
    static final class Closer extends CVMonitor {
        final CVJZone zone;
        final CountDownLatch closed = new CountDownLatch(1);
        volatile int code;

        Closer(int id, CVJZone zone) {
            super(id);
            this.zone = zone;
        }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            if (closed.getCount() == 0) return;
            final CVJReturnType result = CVInitJPI.CVCommDestroy(zone);
            code = result == null ? 0 : result.GetReturnCode();
            closed.countDown();
        }
    }

    /**
     * A handler of one zone closes another zone whose monitor's handler is held with a backlog behind it (the library
     * waits in its hand-off to that monitor): the close returns without waiting for the held handler, which may itself
     * be waiting for the closing one.
     */
    private static void closeHeldZone() throws Exception {
        final String what = "a handler closes a zone whose monitor is held";
        CVJZone held = serialZone(what + " (the held zone)");
        HeldInOrder monitor = new HeldInOrder(74);
        checkCode(what + ": the held monitor registers", SUCCESS,
                  CVMonitorJPI.CVRegisterCVMonitor(held, GROUP, monitor));
        node("emit 2 2000");
        check(what + ": the held handler is called", monitor.entered.await(WAIT_MS, TimeUnit.MILLISECONDS));
        Thread.sleep(1000);  // the burst arrives and waits behind the held handler
        // Only the active zone gets updates: the closing zone is opened now.
        CVJZone closing = serialZone(what + " (the closing zone)");
        Closer closer = new Closer(75, held);
        checkCode(what + ": the closer registers", SUCCESS,
                  CVMonitorJPI.CVRegisterCVMonitor(closing, OTHER_GROUP, closer));
        node("emit 3 1");
        final boolean returned = closer.closed.await(WAIT_MS, TimeUnit.MILLISECONDS);
        check(what + ": the close returned while the held handler still holds", returned);
        monitor.release.countDown();
        if (!returned) closer.closed.await(WAIT_MS, TimeUnit.MILLISECONDS);
        check(what + ": the close succeeded (0x" + Integer.toHexString(closer.code) + ")", closer.code == SUCCESS);
        checkCode(what + ": the closer is removed", SUCCESS,
                  CVMonitorJPI.CVRemoveCVMonitor(closing, OTHER_GROUP, closer));
        checkCode(what + ": the closing zone closes", SUCCESS, CVInitJPI.CVCommDestroy(closing));
        check(what + ": no bridge thread left", userThreadsBecome(0));
    }

    // ------------------------------------------------------------ what a call did not write stays the client's

    /** Fills of a client's array: each must survive where the call did not write, and never hide a written value. */
    private static final int[] FILLS = {-1, 0, Integer.MIN_VALUE, Integer.MAX_VALUE, 0x10000};

    private static int[] filled(int fill, int length) {
        int[] array = new int[length];
        // 0x10000 + n: the element's own index in the upper bits too
        for (int i = 0; i < length; ++i) array[i] = fill == 0x10000 ? 0x10000 + i : fill;
        return array;
    }

    /** The array after a call: the written prefix, then what the client put there. */
    private static int[] expected(int[] written, int[] client) {
        int[] array = client.clone();
        System.arraycopy(written, 0, array, 0, written.length);
        return array;
    }

    private interface ArrayCall { CVJReturnType call(int[] array); }

    private static void arrayRow(String what, int length, ArrayCall call, int code, int[] written) {
        for (int fill : FILLS) {
            final int[] client = filled(fill, length);
            final int[] array = client.clone();
            final String row = what + String.format(" (filled with 0x%X)", fill);
            checkCode(row, code, call.call(array));
            final int[] want = expected(written, client);
            check(row + ": " + Arrays.toString(want) + " (got " + Arrays.toString(array) + ")", Arrays.equals(array, want));
        }
    }

    private static void resultArrays() throws Exception {
        CVJZone model = fileZone("zones/small_system.vorm");
        CVJZone matrices = fileZone("zones/three_matrices.vorm");
        arrayRow("preset numbers of matrix 2, two into three", 3, a -> CVDiscoverJPI.CVGetLPNumbers(matrices, 2, a),
                 0xFF020007, new int[] {0, 1});
        arrayRow("matrix numbers, three into four", 4, a -> CVDiscoverJPI.CVGetVMNumbers(matrices, a), 0xFF020007,
                 new int[] {1, 2, 3});
        arrayRow("sources of preset show, one into three", 3, a -> CVDiscoverJPI.CVGetSingleLPContents(model, 2, 0, a,
                 new int[3]), SUCCESS, new int[] {0});
        arrayRow("destinations of preset show, one into three", 3, a -> CVDiscoverJPI.CVGetSingleLPContents(model, 2, 0,
                 new int[3], a), SUCCESS, new int[] {0});
        arrayRow("switch size of preset dark", 2, a -> CVDiscoverJPI.CVGetLPSwitchSize(model, 2, 1, a), SUCCESS,
                 new int[] {1});
        arrayRow("matrix count", 2, a -> CVDiscoverJPI.CVGetVMCount(model, a), SUCCESS, new int[] {2});
        // Failed calls: the client's element stays.
        arrayRow("a status a file zone refuses", 2, a -> CVControlJPI.CVRequestStatus(model, 2, 1, a), 0xFD0D0005,
                 new int[0]);
        arrayRow("a gain a file zone refuses", 2, a -> CVControlJPI.CVRequestGainSetting(model, 2, 1, 0, a), 0xFD0D0005,
                 new int[0]);
        arrayRow("the switch size of an unknown matrix", 2, a -> CVDiscoverJPI.CVGetLPSwitchSize(model, 99, 0, a),
                 0xFD070001, new int[0]);
        checkCode("small system closes", SUCCESS, CVInitJPI.CVCommDestroy(model));
        checkCode("three matrices close", SUCCESS, CVInitJPI.CVCommDestroy(matrices));

        // A status the node gives, and one it refuses (a time-out of its own).
        CVJZone zone = serialZone("statuses of the node");
        checkCode("switch 3 -> 5", SUCCESS, CVControlJPI.CVExecuteSwitch(zone, 2, 3, 5));
        arrayRow("the status of output 5", 2, a -> CVControlJPI.CVRequestStatus(zone, 2, 5, a), SUCCESS, new int[] {3});
        // No room for every output's status: refused before anything is sent, the array untouched.
        final long statusRequests = journalCount("\"name\":\"status\"");
        for (int length = 1; length <= 2; ++length)
            arrayRow("the statuses of outputs 5, 9 and 1 into " + length, length,
                     a -> CVControlJPI.CVRequestMultiStatus(zone, 2, new int[] {5, 9, 1}, a), 0xFF020002, new int[0]);
        check("no status request reached the node for them (" + (journalCount("\"name\":\"status\"") - statusRequests)
              + " did)", journalCount("\"name\":\"status\"") == statusRequests);
        arrayRow("the statuses of outputs 5 and 9 into three", 3,
                 a -> CVControlJPI.CVRequestMultiStatus(zone, 2, new int[] {5, 9}, a), SUCCESS, new int[] {3, 0xFFFF});
        checkCode("serial zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
    }

    private static void stringArrays() {
        CVJZone model = fileZone("zones/small_system.vorm");
        String[] names = {"a", "b", "c", "d", "e"};
        checkCode("matrix names, two into five", 0xFF020007, CVDiscoverJPI.CVGetVMNames(model, names));
        check("two names, the rest the client's (got " + Arrays.toString(names) + ")",
              Arrays.equals(names, new String[] {"house", "stage", "c", "d", "e"}));
        String[] presets = {"a", "b"};
        checkCode("preset names of an unknown matrix", 0xFD070001, CVDiscoverJPI.CVGetLPNames(model, 99, presets));
        check("a failed call leaves every element (got " + Arrays.toString(presets) + ")",
              Arrays.equals(presets, new String[] {"a", "b"}));
        String[] texts = {"a", "b"};
        checkCode("descriptions, two into two", SUCCESS, CVDiscoverJPI.CVGetVMDescriptions(model, texts));
        check("two descriptions (got " + Arrays.toString(texts) + ")",
              Arrays.equals(texts, new String[] {"House matrix", "Stage matrix"}));
        checkCode("small system closes", SUCCESS, CVInitJPI.CVCommDestroy(model));
    }

    public static void main(String[] args) {
        try {
            testdata = Path.of(args[0]);
            journal = Path.of(args[1]);
            control = new FileOutputStream(args[2]);
            switch (args[3]) {
            case "handlers_remove_each_other": handlersRemoveEachOther(); break;
            case "close_during_removal": duringRemoval(true); break;
            case "removal_during_removal": duringRemoval(false); break;
            case "slow_handler": burst(3000, 5); break;
            case "burst_0ms": burst(50000, 0); break;
            case "burst_1ms": burst(50000, 1); break;
            case "removed_backlog": removedBacklog(); break;
            case "held_burst": heldBurst(); break;
            case "shared_address": sharedAddress(); break;
            case "close_held_zone": closeHeldZone(); break;
            case "backlog_loss": backlogLoss(); break;
            case "result_arrays": resultArrays(); break;
            case "string_arrays": stringArrays(); break;
            default: check("known row " + args[3], false);
            }
        } catch (Throwable t) {
            unexpected(t);
        }
        System.exit(summary() ? 0 : 1);
    }
}
