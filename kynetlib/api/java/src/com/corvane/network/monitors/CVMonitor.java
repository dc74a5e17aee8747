package com.corvane.network.monitors;

/**
 * Receiver of asynchronous updates. The library calls the handlers on its own thread named "user", one update
 * at a time, in arrival order; subclasses override the handlers they need.
 */
public class CVMonitor {
    private final int id;

    public CVMonitor(int id) { this.id = id; }

    public int GetID() { return id; }

    public void HandleAsyncStatusUpdate(AsyncStatusUpdate update) {}
    public void HandleAsyncVMUpdate(AsyncVMUpdate update) {}
    public void HandleAsyncHardwareUpdate(AsyncHardwareUpdate update) {}
    public void HandleAsyncErrorUpdate(AsyncErrorUpdate update) {}
    public void HandleAsyncPublishUpdate(AsyncPublishUpdate update) {}
}
