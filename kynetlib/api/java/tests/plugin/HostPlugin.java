import com.corvane.network.CVJReturnType;
import com.corvane.network.kynetlib.CVDiscoverJPI;
import com.corvane.network.kynetlib.CVInitJPI;
import com.corvane.network.kynetlib.CVJCommMethod;
import com.corvane.network.kynetlib.CVJZone;
import com.corvane.network.kynetlib.CVMonitorJPI;
import com.corvane.network.monitors.AsyncStatusUpdate;
import com.corvane.network.monitors.CVMonitor;

import java.io.FileOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;

/**
 * A plugin as a host loads it: this class and kynetlib.jar come from the plugin's own class loader. run() opens a
 * zone on the simulated node (COM7), registers a monitor, has the node send status events and checks that every
 * one reached the monitor as an update of this loader's classes, on the thread "user"; then removes the monitor and
 * closes the zone. Returns the failed checks, or "" when there is none. contextLoader() does the same with one update
 * and checks what the handler finds through its thread's context class loader.
 */
public final class HostPlugin {
    private static final int SUCCESS = 0xFF000000;
    private static final int GROUP = 0x80000002;

    private HostPlugin() {}

    static final class Counter extends CVMonitor {
        final List<Object> updates = new ArrayList<>();
        final Set<String> threads = ConcurrentHashMap.newKeySet();

        Counter(int id) { super(id); }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            threads.add(Thread.currentThread().getName());
            synchronized (this) {
                updates.add(update);
                notifyAll();
            }
        }

        synchronized boolean await(int n, long millis) throws InterruptedException {
            final long end = System.currentTimeMillis() + millis;
            for (long left = millis; updates.size() < n && left > 0; left = end - System.currentTimeMillis()) wait(left);
            return updates.size() >= n;
        }
    }

    /** Looks up a class of the plugin through the handler thread's context class loader, as libraries do. */
    static final class LoaderWitness extends CVMonitor {
        volatile ClassLoader seen;
        volatile String found;
        final java.util.concurrent.CountDownLatch called = new java.util.concurrent.CountDownLatch(1);

        LoaderWitness(int id) { super(id); }

        @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
            if (called.getCount() == 0) return;
            seen = Thread.currentThread().getContextClassLoader();
            try {
                found = (String) Class.forName("PluginService", true, seen).getField("NAME").get(null);
            } catch (ReflectiveOperationException | RuntimeException e) {
                found = e.toString();
            }
            called.countDown();
        }
    }

    private static void code(List<String> failures, String what, CVJReturnType result) {
        if (result == null || result.GetReturnCode() != SUCCESS) failures.add(what + " gave " + result);
    }

    public static String run(String control, int count) throws Exception {
        List<String> failures = new ArrayList<>();
        if (CVMonitor.class.getClassLoader() != HostPlugin.class.getClassLoader())
            failures.add("kynetlib.jar's classes do not come from the plugin's loader");
        CVJZone zone = new CVJZone(new CVJCommMethod(1, 115200, 7, true, "", 0, "user", "secret"), null, null);
        code(failures, "the zone opens", CVInitJPI.CVZoneInit(zone));
        Counter monitor = new Counter(70);
        code(failures, "the monitor registers", CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, monitor));
        try (FileOutputStream out = new FileOutputStream(control)) {
            out.write(("emit 2 " + count + "\n").getBytes(StandardCharsets.ISO_8859_1));
        }
        if (!monitor.await(count, 10000)) failures.add("updates received: " + monitor.updates.size() + " of " + count);
        Thread.sleep(300);  // time for an update too many
        synchronized (monitor) {
            if (monitor.updates.size() != count) failures.add("updates received: " + monitor.updates.size());
            for (int i = 0; i < monitor.updates.size(); ++i) {
                Object update = monitor.updates.get(i);
                if (!(update instanceof AsyncStatusUpdate) || ((AsyncStatusUpdate) update).inputs[0] != i)
                    failures.add("update " + i + " is " + update);
            }
        }
        if (!monitor.threads.equals(Set.of("user"))) failures.add("handler threads " + monitor.threads);
        code(failures, "the monitor is removed", CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor));
        code(failures, "the zone closes", CVInitJPI.CVCommDestroy(zone));
        return String.join("; ", failures);
    }

    /** Registers a monitor from the calling thread (whose context class loader the host set), then as run(). */
    public static String contextLoader(String control) throws Exception {
        List<String> failures = new ArrayList<>();
        final ClassLoader registering = Thread.currentThread().getContextClassLoader();
        CVJZone zone = new CVJZone(new CVJCommMethod(1, 115200, 7, true, "", 0, "user", "secret"), null, null);
        code(failures, "the zone opens", CVInitJPI.CVZoneInit(zone));
        LoaderWitness monitor = new LoaderWitness(71);
        code(failures, "the monitor registers", CVMonitorJPI.CVRegisterCVMonitor(zone, GROUP, monitor));
        try (FileOutputStream out = new FileOutputStream(control)) {
            out.write("emit 2 1\n".getBytes(StandardCharsets.ISO_8859_1));
        }
        if (!monitor.called.await(10, java.util.concurrent.TimeUnit.SECONDS)) {
            failures.add("the handler was not called");
        } else {
            if (monitor.seen != registering)
                failures.add("the handler's context class loader is " + monitor.seen + ", not the registering thread's "
                             + registering);
            if (!PluginService.NAME.equals(monitor.found))
                failures.add("the handler found no class of the plugin through it: " + monitor.found);
        }
        code(failures, "the monitor is removed", CVMonitorJPI.CVRemoveCVMonitor(zone, GROUP, monitor));
        code(failures, "the zone closes", CVInitJPI.CVCommDestroy(zone));
        return String.join("; ", failures);
    }

    /** Opens a zone on the Vorm file at path and leaves it open: its handle, or -1 when it did not open. */
    public static int openFileZone(String path) {
        CVJZone zone = new CVJZone(new CVJCommMethod(0, 0, 0, false, path, 0, "", ""), null, null);
        CVJReturnType result = CVInitJPI.CVZoneInit(zone);
        return result != null && result.GetReturnCode() == SUCCESS ? zone.GetZoneID() : -1;
    }

    /** Counts the matrices of the zone of that handle, then closes it. The failed checks, or "" when none. */
    public static String countAndClose(int handle, int matrices) {
        List<String> failures = new ArrayList<>();
        CVJZone zone = new CVJZone(handle);
        int[] count = {-1};
        code(failures, "the matrix count", CVDiscoverJPI.CVGetVMCount(zone, count));
        if (count[0] != matrices) failures.add(count[0] + " matrices, not " + matrices);
        code(failures, "the zone closes", CVInitJPI.CVCommDestroy(zone));
        return String.join("; ", failures);
    }
}
