import com.corvane.network.CVJReturnType;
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
 * closes the zone. Returns the failed checks, or "" when there is none.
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
}
