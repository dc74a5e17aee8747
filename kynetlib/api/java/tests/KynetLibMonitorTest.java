import com.corvane.network.CVJReturnType;
import com.corvane.network.kynetlib.CVControlJPI;
import com.corvane.network.kynetlib.CVInitJPI;
import com.corvane.network.kynetlib.CVJCommMethod;
import com.corvane.network.kynetlib.CVJZone;
import com.corvane.network.kynetlib.CVMonitorJPI;
import com.corvane.network.kynetlib.LSMDescriptor;
import com.corvane.network.monitors.AsyncErrorUpdate;
import com.corvane.network.monitors.AsyncHardwareUpdate;
import com.corvane.network.monitors.AsyncPublishUpdate;
import com.corvane.network.monitors.AsyncStatusUpdate;
import com.corvane.network.monitors.AsyncVMUpdate;
import com.corvane.network.monitors.CVMonitor;

import java.io.FileOutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Set;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.function.Function;

/**
 * Java monitors from outside: updates that the simulated node on COM7 sends reach the monitor's handlers on the
 * library's thread "user". Arguments: the test data folder, the node's journal and its control pipe. Prints one
 * line per failed check and "N passed, N failed". When every check passed, main RETURNS with a monitor still
 * registered on an open zone: the JVM must end by itself (the runner bounds the time), which it can only do when
 * the bridge's thread is a daemon.
 */
public final class KynetLibMonitorTest extends NodeChecks {
    private static final int SUCCESS = 0xFF000000;
    private static final int COMMUNICATION_FAILURE = 0xFD0D0001;
    private static final int MONITOR_FAILURE = 0xFD0D000C;
    private static final int UNSUPPORTED = 0xFD0D0005;
    private static final int UNSUPPORTED_OPERATION = 0xFF020004;
    private static final int NODE = 0x00123456;
    private static final int VM = 2;
    private static final int GROUP = 0x80000000 | VM;
    private static final long QUIET_MS = 1000;

    private static Path testdata;

    /** Every update a handler received, with the name of the thread it ran on. */
    static final class Recorder extends CVMonitor {
        final BlockingQueue<Object> updates = new LinkedBlockingQueue<>();
        final Set<String> threads = ConcurrentHashMap.newKeySet();
        volatile int throwOnErrorCode = -1;

        Recorder(int id) { super(id); }

        private void take(Object update) {
            threads.add(Thread.currentThread().getName());
            updates.add(update);
        }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) { take(update); }
        @Override public void HandleAsyncVMUpdate(AsyncVMUpdate update) { take(update); }
        @Override public void HandleAsyncHardwareUpdate(AsyncHardwareUpdate update) { take(update); }
        @Override public void HandleAsyncPublishUpdate(AsyncPublishUpdate update) { take(update); }

        @Override public void HandleAsyncErrorUpdate(AsyncErrorUpdate update) {
            take(update);
            if (update.getErrorCode() == throwOnErrorCode) throw new IllegalStateException("a handler that fails");
        }

        /** The next update, which must be of that kind; null (and a failed check) otherwise. */
        <T> T next(String what, Class<T> kind) throws InterruptedException {
            Object update = updates.poll(WAIT_MS, TimeUnit.MILLISECONDS);
            check(what + " arrives as " + kind.getSimpleName() + " (got " + update + ")", kind.isInstance(update));
            return kind.isInstance(update) ? kind.cast(update) : null;
        }

        /** The first update of that kind, passing over others (a monitor of all traffic sees every packet). */
        <T> T first(String what, Class<T> kind) throws InterruptedException {
            final long end = System.currentTimeMillis() + WAIT_MS;
            for (long left = WAIT_MS; left > 0; left = end - System.currentTimeMillis()) {
                Object update = updates.poll(left, TimeUnit.MILLISECONDS);
                if (kind.isInstance(update)) return kind.cast(update);
            }
            check(what + " arrives as " + kind.getSimpleName(), false);
            return null;
        }

        /** The first update of that kind that passes `wanted`, passing over others. */
        <T> T firstWhere(String what, Class<T> kind, java.util.function.Predicate<T> wanted)
                throws InterruptedException {
            final long end = System.currentTimeMillis() + WAIT_MS;
            for (long left = WAIT_MS; left > 0; left = end - System.currentTimeMillis()) {
                Object update = updates.poll(left, TimeUnit.MILLISECONDS);
                if (kind.isInstance(update) && wanted.test(kind.cast(update))) return kind.cast(update);
            }
            check(what + " arrives as " + kind.getSimpleName(), false);
            return null;
        }

        /** True when nothing more arrives for a while. */
        boolean quiet() throws InterruptedException {
            Object update = updates.poll(QUIET_MS, TimeUnit.MILLISECONDS);
            if (update != null) System.out.println("unexpected update " + update);
            return update == null;
        }
    }

    // ------------------------------------------------------------ a monitor on a matrix group

    private static void groupMonitor() throws Exception {
        CVJZone zone = new CVJZone(serial(), null, null);
        checkCode("serial zone opens", SUCCESS, CVInitJPI.CVZoneInit(zone));
        check("no bridge thread before a registration", userThreads() == 0);

        Recorder monitor = new Recorder(1);
        checkCode("monitor 1 registers on the group of matrix 2", SUCCESS,
                  CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, monitor));
        check("its bridge runs one thread named user", userThreadsBecome(1));
        Recorder twin = new Recorder(1);
        checkCode("a second monitor with id 1 is refused", MONITOR_FAILURE,
                  CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, twin));
        check("the refused registration started no thread", userThreads() == 1);

        node("emit 2 1");
        AsyncStatusUpdate status = monitor.next("a status event", AsyncStatusUpdate.class);
        if (status != null) {
            check("status: type 9, from the node to the group of matrix 2 (got type " + status.updateType + ")",
                  status.updateType == 9 && status.source == NODE && status.destination == GROUP
                      && status.virtualMatrix == VM && status.networkClass == 1);
            check("status: source 0 to destination 1, no value, gain type 255, empty third list (got "
                      + Arrays.toString(status.inputs) + Arrays.toString(status.outputs) + ")",
                  Arrays.equals(status.inputs, new int[] {0}) && Arrays.equals(status.outputs, new int[] {1})
                      && status.utility.length == 0 && status.value == 0 && status.gainType == 255);
        }
        check("one event, one delivery", monitor.quiet());
        check("the refused twin received nothing", twin.updates.isEmpty());

        node("heartbeat 2");
        AsyncVMUpdate heartbeat = monitor.next("a heartbeat", AsyncVMUpdate.class);
        if (heartbeat != null) {
            check("heartbeat: type 7, matrix 2, state 1, the node's low address byte (got "
                      + Arrays.toString(heartbeat.listA) + Arrays.toString(heartbeat.listB)
                      + Arrays.toString(heartbeat.listC) + ")",
                  heartbeat.updateType == 7 && heartbeat.source == NODE && Arrays.equals(heartbeat.listA, new int[] {2})
                      && Arrays.equals(heartbeat.listB, new int[] {1}) && Arrays.equals(heartbeat.listC, new int[] {0x56}));
        }

        node("emiterror 2 2 77 abcde");
        AsyncErrorUpdate error = monitor.next("an error report", AsyncErrorUpdate.class);
        if (error != null) {
            check("error: PDU of 6 bytes gives the text abcde (got \"" + error.getErrorString() + "\")",
                  "abcde".equals(error.getErrorString()));
            check("error: severity 2, code 77, product class, from the node",
                  error.errorType == 2 && error.getErrorCode() == 77 && error.getErrorClass() == 2
                      && error.getRefinement() == 1 && error.source == NODE && error.destination == GROUP);
        }

        // A handler that throws: the exception is cleared and the next update still arrives.
        monitor.throwOnErrorCode = 99;
        node("emiterror 2 3 99 boom");
        monitor.next("an error whose handler throws", AsyncErrorUpdate.class);
        node("emiterror 2 2 78 B\u00fchne");
        error = monitor.next("the error after the throwing handler", AsyncErrorUpdate.class);
        check("a text byte above 0x7F reaches Java as its Latin-1 character (got "
                  + (error == null ? null : error.getErrorString()) + ")",
              error != null && "B\u00fchne".equals(error.getErrorString()));
        check("every handler ran on the thread user (got " + monitor.threads + ")",
              monitor.threads.equals(Set.of("user")));

        checkCode("monitor 1 is removed", SUCCESS, CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor));
        node("emit 2 1");
        node("heartbeat 2");
        check("no handler call after the removal", monitor.quiet());
        check("no thread user left after the removal", userThreadsBecome(0));
        checkCode("a second removal", MONITOR_FAILURE, CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor));
        checkCode("removing a monitor never registered", MONITOR_FAILURE,
                  CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, new Recorder(42)));
        // A removal that names another address still takes the bridge off where it was registered.
        Recorder moved = new Recorder(5);
        checkCode("monitor 5 registers on the group of matrix 2", SUCCESS,
                  CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, moved));
        checkCode("monitor 5 is removed naming matrix 9", SUCCESS,
                  CVMonitorJPI.CVRemoveCVMonitor(zone, 0x80000009, moved));
        node("emit 2 1");
        check("monitor 5 receives nothing after its removal", moved.quiet());
        check("no thread user left after that removal", userThreadsBecome(0));
        checkCode("serial zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));

        // A registration the zone refuses keeps no bridge: no thread, nothing to remove later.
        CVJZone file = new CVJZone(new CVJCommMethod(0, 0, 0, false,
                testdata.resolve("zones/small_system.vorm").toString(), 0, "", ""), null, null);
        checkCode("file zone opens", SUCCESS, CVInitJPI.CVZoneInit(file));
        Recorder refused = new Recorder(3);
        checkCode("a file zone refuses a monitor", UNSUPPORTED, CVMonitorJPI.CVRegisterCVMonitor(file, GROUP, refused));
        check("the refused monitor left no bridge thread", userThreadsBecome(0));
        checkCode("the refused monitor has no bridge to remove", MONITOR_FAILURE,
                  CVMonitorJPI.CVRemoveCVMonitor(file, GROUP, refused));
        checkCode("file zone closes", SUCCESS, CVInitJPI.CVCommDestroy(file));
    }

    // ------------------------------------------------------------ the monitor of a zone's switching model

    private static void modelMonitor() throws Exception {
        // The model of matrix 2 from its file (the zone writes the file back: a copy).
        Path folder = Files.createTempDirectory("monitor_lsm");
        Path model = Files.copy(testdata.resolve("lsm/file_corpus/worked_example.lsm"), folder.resolve("model.lsm"));
        Recorder monitor = new Recorder(7);
        LSMDescriptor descriptor = new LSMDescriptor(model.toString(), false, monitor);
        CVJZone zone = new CVJZone(serial(), descriptor, null);
        checkCode("a zone with a model descriptor opens", SUCCESS, CVInitJPI.CVZoneInit(zone));
        check(String.format("registration result 0xFF000000 (got 0x%08X)", descriptor.GetRegistrationResult()),
              descriptor.GetRegistrationResult() == SUCCESS);
        check("the model's bridge runs a thread user", userThreadsBecome(1));

        // The model's monitor sees all traffic: the node's answers to the
        // model's status requests come first; the switch follows.
        node("emit 2 1");
        AsyncStatusUpdate status = monitor.firstWhere("the switch of matrix 2 through the model",
                AsyncStatusUpdate.class, u -> Arrays.equals(u.outputs, new int[] {1}) && u.inputs.length == 1
                        && u.inputs[0] == 0);
        check("the model's monitor sees the switch of matrix 2", status != null && status.virtualMatrix == VM);
        check("the model's monitor ran on the thread user (got " + monitor.threads + ")",
              monitor.threads.equals(Set.of("user")));
        checkCode("the model's monitor id is taken", MONITOR_FAILURE,
                  CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, new Recorder(7)));
        checkCode("the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
        check("closing the zone ended the model's bridge thread", userThreadsBecome(0));
        checkCode("the model's monitor has no bridge left", MONITOR_FAILURE,
                  CVMonitorJPI.CVRemoveCVMonitor(zone, 0, monitor));

        // A zone that cannot be made gets no bridge: nobody could ever remove it.
        Recorder orphan = new Recorder(8);
        LSMDescriptor failing = new LSMDescriptor(folder.resolve("none.lsm").toString(), true, orphan);
        CVJZone bad = new CVJZone(new CVJCommMethod(9, 0, 0, false, "", 0, "", ""), failing, null);
        CVJReturnType r = CVInitJPI.CVZoneInit(bad);
        check("a zone of an unknown link kind is not made", r != null && r.GetReturnCode() != SUCCESS);
        check(String.format("its registration result 0xFD0D0001 (got 0x%08X)", failing.GetRegistrationResult()),
              failing.GetRegistrationResult() == COMMUNICATION_FAILURE);
        check("no bridge thread for it", userThreads() == 0);
        checkCode("and no bridge under its monitor's id", MONITOR_FAILURE,
                  CVMonitorJPI.CVRemoveCVMonitor(bad, 0, orphan));
    }

    // ------------------------------------------------------------ handlers that call the library

    /** A monitor whose first status update makes it call the library from its handler (on the thread "user"). */
    static final class Reentrant extends CVMonitor {
        final Function<Reentrant, CVJReturnType> action;
        final CountDownLatch inside = new CountDownLatch(1);
        final CountDownLatch clientCalling = new CountDownLatch(1);
        final CountDownLatch done = new CountDownLatch(1);
        volatile CVJReturnType result;
        volatile int calls;

        Reentrant(int id, Function<Reentrant, CVJReturnType> action) {
            super(id);
            this.action = action;
        }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            if (++calls > 1) return;
            inside.countDown();
            try {
                // The main thread starts its own call once it sees `inside`;
                // this call comes well after it is under way.
                clientCalling.await(5, TimeUnit.SECONDS);
                Thread.sleep(300);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            result = action.apply(this);
            done.countDown();
        }
        @Override public void HandleAsyncVMUpdate(AsyncVMUpdate update) {}
        @Override public void HandleAsyncHardwareUpdate(AsyncHardwareUpdate update) {}
        @Override public void HandleAsyncPublishUpdate(AsyncPublishUpdate update) {}
        @Override public void HandleAsyncErrorUpdate(AsyncErrorUpdate update) {}
    }

    /** Ends the JVM with a message when a case is not over in time: a call stuck in the library. */
    private static Thread watchdog(String what, CountDownLatch over) {
        Thread t = new Thread(() -> {
            try {
                if (!over.await(90, TimeUnit.SECONDS)) {
                    System.out.println("FAILED: " + what + ": not ended within 90 s (a deadlock)");
                    System.out.flush();
                    Runtime.getRuntime().halt(3);
                }
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }, "watchdog");
        t.setDaemon(true);
        t.start();
        return t;
    }

    /** Main thread's side of one case: null when it makes no call of its own. */
    interface ClientCall { CVJReturnType call(CVJZone zone, Reentrant monitor); }

    private static void reentryCase(String what, int id, Function<Reentrant, CVJReturnType> inHandler,
                                    int handlerCode, ClientCall meanwhile, int meanwhileCode, boolean thenRemove)
            throws Exception {
        CountDownLatch over = new CountDownLatch(1);
        watchdog(what, over);
        CVJZone zone = new CVJZone(serial(), null, null);
        checkCode(what + ": zone opens", SUCCESS, CVInitJPI.CVZoneInit(zone));
        reentryZone = zone;
        Reentrant monitor = new Reentrant(id, inHandler);
        checkCode(what + ": monitor registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, monitor));
        node("emit 2 1");
        check(what + ": the handler is called", monitor.inside.await(WAIT_MS, TimeUnit.MILLISECONDS));
        monitor.clientCalling.countDown();
        if (meanwhile != null) checkCode(what + ": the main thread's call", meanwhileCode, meanwhile.call(zone, monitor));
        check(what + ": the handler's call ends", monitor.done.await(30, TimeUnit.SECONDS));
        checkCode(what + ": the handler's call", handlerCode, monitor.result);
        if (thenRemove) checkCode(what + ": the monitor is removed", SUCCESS, CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor));
        checkCode(what + ": the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
        check(what + ": no thread user left", userThreads() == 0);
        over.countDown();
    }

    private static volatile CVJZone reentryZone;

    private static void reentrantHandlers() throws Exception {
        final Function<Reentrant, CVJReturnType> status = m -> CVControlJPI.CVRequestStatus(reentryZone, VM, 1, new int[1]);
        reentryCase("a handler asks for a status while the main thread removes its monitor", 20, status, SUCCESS,
                    (z, m) -> CVMonitorJPI.CVRemoveCVMonitor(z, GROUP, m), SUCCESS, false);
        reentryCase("a handler asks for a status while the main thread registers another monitor", 21, status,
                    SUCCESS, (z, m) -> {
                        CVJReturnType r = CVMonitorJPI.CVRegisterCVMonitor(z, GROUP, new Recorder(22));
                        CVMonitorJPI.CVRemoveCVMonitor(z, GROUP, new Recorder(22));
                        return r;
                    }, SUCCESS, true);
        // Both would wait for the handler itself: refused, as the C interface
        // refuses a callback that destroys its own zone; the monitor stays.
        reentryCase("a handler removes its own monitor", 23,
                    m -> CVMonitorJPI.CVRemoveCVMonitor(reentryZone, GROUP, m), UNSUPPORTED_OPERATION, null, 0, true);
        reentryCase("a handler closes its own zone", 24, m -> CVInitJPI.CVCommDestroy(reentryZone),
                    UNSUPPORTED_OPERATION, null, 0, false);
    }

    // ------------------------------------------------------------ monitors end with their removal and their zone

    /**
     * Rows: how the monitor ends (its removal or its zone closed) and whether its handler is running then. When the
     * call returns, the handler has returned, the bridge's thread is gone and the monitor's id is free again.
     */
    private static void monitorEndings() throws Exception {
        final Object[][] rows = {
            {"a zone closed with its monitor registered", false, false},
            {"a zone closed while its monitor's handler sleeps 2 s", false, true},
            {"a monitor removed while its handler sleeps 2 s", true, true},
        };
        int id = 30;
        for (Object[] row : rows) {
            final String what = (String) row[0];
            final boolean remove = (Boolean) row[1];
            final boolean busy = (Boolean) row[2];
            CVJZone zone = new CVJZone(serial(), null, null);
            checkCode(what + ": zone opens", SUCCESS, CVInitJPI.CVZoneInit(zone));
            SleepingMonitor monitor = new SleepingMonitor(++id);
            checkCode(what + ": monitor registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, monitor));
            check(what + ": its bridge thread runs", userThreadsBecome(1));
            if (busy) {
                node("emit 2 1");
                check(what + ": the handler is called", monitor.entered.await(WAIT_MS, TimeUnit.MILLISECONDS));
            }
            CVJReturnType result = remove ? CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor)
                                          : CVInitJPI.CVCommDestroy(zone);
            final boolean handlerReturned = !busy || monitor.returned;
            final long threads = userThreads();
            checkCode(what + ": the call", SUCCESS, result);
            check(what + ": it returned after the handler", handlerReturned);
            check(what + ": no bridge thread left (got " + threads + ")", threads == 0);
            if (remove) checkCode(what + ": the zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));
            CVJZone next = new CVJZone(serial(), null, null);
            checkCode(what + ": another zone opens", SUCCESS, CVInitJPI.CVZoneInit(next));
            checkCode(what + ": the monitor's id is free again", SUCCESS,
                      CVMonitorJPI.CVRegisterCVMonitor(next, GROUP, new Recorder(id)));
            checkCode(what + ": the other zone closes", SUCCESS, CVInitJPI.CVCommDestroy(next));
            check(what + ": the other zone's monitor went with it", userThreads() == 0);
        }
    }

    // ------------------------------------------------------------ left registered at the end

    private static CVJZone leaveRegistered() throws Exception {
        CVJZone zone = new CVJZone(serial(), null, null);
        checkCode("a zone for the monitor left registered", SUCCESS, CVInitJPI.CVZoneInit(zone));
        Recorder monitor = new Recorder(9);
        checkCode("monitor 9 registers", SUCCESS, CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, monitor));
        node("emit 2 1");
        monitor.next("a status event for the monitor left registered", AsyncStatusUpdate.class);
        check("its bridge thread is alive at the end of main", userThreads() == 1);
        return zone;
    }

    public static void main(String[] args) throws Exception {
        testdata = Path.of(args[0]);
        control = new FileOutputStream(args[2]);
        try {
            groupMonitor();
            modelMonitor();
            reentrantHandlers();
            monitorEndings();
            leaveRegistered();
        } catch (Throwable t) {
            unexpected(t);
        }
        if (!summary()) System.exit(1);
        // Returns without System.exit: the JVM waits for every non-daemon thread.
    }
}
