import com.corvane.network.monitors.AsyncStatusUpdate;
import com.corvane.network.monitors.CVMonitor;

/** A monitor whose first status handler call returns only once release() is called; counts its calls. */
public final class HeldMonitor extends CVMonitor {
    private boolean released;
    private long calls;

    public HeldMonitor(int id) { super(id); }

    @Override public synchronized void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
        ++calls;
        notifyAll();
        try {
            while (!released) wait();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    public synchronized void release() {
        released = true;
        notifyAll();
    }

    /** Waits until n calls were made; false after millis without them. */
    public synchronized boolean awaitCalls(long n, long millis) {
        final long end = System.currentTimeMillis() + millis;
        try {
            for (long left = millis; calls < n && left > 0; left = end - System.currentTimeMillis()) wait(left);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        return calls >= n;
    }
}
