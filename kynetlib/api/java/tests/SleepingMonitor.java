import com.corvane.network.monitors.AsyncStatusUpdate;
import com.corvane.network.monitors.CVMonitor;
import java.util.concurrent.CountDownLatch;

/** A monitor whose first status handler call sleeps 2 s; `returned` is set as that call returns. */
final class SleepingMonitor extends CVMonitor {
    final CountDownLatch entered = new CountDownLatch(1);
    volatile boolean returned;

    SleepingMonitor(int id) { super(id); }

    @Override public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {
        if (entered.getCount() == 0) return;
        entered.countDown();
        try {
            Thread.sleep(2000);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        returned = true;
    }
}
