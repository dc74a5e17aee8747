import com.corvane.network.monitors.AsyncErrorUpdate;
import com.corvane.network.monitors.AsyncHardwareUpdate;
import com.corvane.network.monitors.AsyncPublishUpdate;
import com.corvane.network.monitors.AsyncStatusUpdate;
import com.corvane.network.monitors.AsyncVMUpdate;
import com.corvane.network.monitors.CVMonitor;

import java.util.ArrayList;
import java.util.List;

/**
 * A monitor for tests: keeps every update it is handed, in order, with the name of the delivering thread
 * (" daemon" appended for a daemon thread). Can be told to throw from its next handler calls.
 */
public final class RecordingMonitor extends CVMonitor {
    private final List<Object> updates = new ArrayList<>();
    private final List<String> threads = new ArrayList<>();
    private int throwsLeft;

    public RecordingMonitor(int id) { super(id); }

    /** The next n handler calls throw, after keeping their update. */
    public synchronized void throwNext(int n) { throwsLeft = n; }

    private synchronized void record(Object update) {
        updates.add(update);
        Thread thread = Thread.currentThread();
        threads.add(thread.getName() + (thread.isDaemon() ? " daemon" : ""));
        notifyAll();
        if (throwsLeft > 0) {
            --throwsLeft;
            throw new IllegalStateException("a handler that fails");
        }
    }

    @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) { record(update); }
    @Override public void HandleAsyncVMUpdate(AsyncVMUpdate update) { record(update); }
    @Override public void HandleAsyncHardwareUpdate(AsyncHardwareUpdate update) { record(update); }
    @Override public void HandleAsyncErrorUpdate(AsyncErrorUpdate update) { record(update); }
    @Override public void HandleAsyncPublishUpdate(AsyncPublishUpdate update) { record(update); }

    /** Waits until at least n updates arrived or millis passed; true when they arrived. */
    public synchronized boolean awaitCount(int n, long millis) {
        final long end = System.currentTimeMillis() + millis;
        try {
            for (long left = millis; updates.size() < n && left > 0; left = end - System.currentTimeMillis())
                wait(left);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        return updates.size() >= n;
    }

    public synchronized int count() { return updates.size(); }
    public synchronized Object update(int i) { return updates.get(i); }
    public synchronized String thread(int i) { return threads.get(i); }
}
