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
    private long holdMillis;
    private boolean holdUntilReleased;
    private boolean released;
    private int finished;

    public RecordingMonitor(int id) { super(id); }

    /** The next n handler calls throw, after keeping their update. */
    public synchronized void throwNext(int n) { throwsLeft = n; }

    /** The next handler call keeps its update, then takes millis before it returns. */
    public synchronized void holdNext(long millis) { holdMillis = millis; }

    /** The next handler call keeps its update, then returns only once release() was called. */
    public synchronized void holdNextUntilReleased() {
        holdUntilReleased = true;
        released = false;
    }

    public synchronized void release() {
        released = true;
        notifyAll();
    }

    private synchronized void awaitRelease() {
        try {
            while (!released) wait();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private synchronized long keep(Object update) {
        updates.add(update);
        Thread thread = Thread.currentThread();
        threads.add(thread.getName() + (thread.isDaemon() ? " daemon" : ""));
        notifyAll();
        if (throwsLeft > 0) {
            --throwsLeft;
            throw new IllegalStateException("a handler that fails");
        }
        if (holdUntilReleased) {
            holdUntilReleased = false;
            return -1;
        }
        final long hold = holdMillis;
        holdMillis = 0;
        return hold;
    }

    private synchronized void done() {
        ++finished;
        notifyAll();
    }

    private void record(Object update) {
        final long hold = keep(update);
        if (hold < 0) awaitRelease();
        if (hold > 0) {
            try {
                Thread.sleep(hold);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
        done();
    }

    @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) { record(update); }
    @Override public void HandleAsyncVMUpdate(AsyncVMUpdate update) { record(update); }
    @Override public void HandleAsyncHardwareUpdate(AsyncHardwareUpdate update) { record(update); }
    @Override public void HandleAsyncErrorUpdate(AsyncErrorUpdate update) { record(update); }
    @Override public void HandleAsyncPublishUpdate(AsyncPublishUpdate update) { record(update); }

    /** Waits until at least n handler calls have returned or millis passed; true when they have. */
    public synchronized boolean awaitFinished(int n, long millis) {
        final long end = System.currentTimeMillis() + millis;
        try {
            for (long left = millis; finished < n && left > 0; left = end - System.currentTimeMillis())
                wait(left);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        return finished >= n;
    }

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
