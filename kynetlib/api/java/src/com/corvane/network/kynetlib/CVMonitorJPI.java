package com.corvane.network.kynetlib;

import com.corvane.network.CVJReturnType;
import com.corvane.network.monitors.CVMonitor;

/**
 * Java monitors for a zone's asynchronous updates. A registered monitor receives its updates on the library's
 * thread named "user"; a monitor id is registered at most once (a second registration of the same id is refused
 * with 0xFD0D000C), and removing an id that has no registration gives 0xFD0D000C. Every update reaches the monitor,
 * in arrival order, however slow its handler: no queue on the way has a bound. The library queues what a slow
 * handler has not taken yet, at about 0.9 KB of native memory per status update behind; removing the monitor (or
 * closing its zone) frees that backlog at once. The handlers run with the context class loader of the thread that
 * registered the monitor.
 *
 * <p>A removal made on an ordinary thread returns once no handler of the monitor runs any more, also when another
 * thread's removal of the same monitor is under way. Made from inside a handler (of any monitor) it waits for
 * nothing, as a C callback's removal from a callback does not: the removed monitor's handler may still be finishing
 * its call on its own thread. From that monitor's own handler it is refused with 0xFF020004 and the monitor stays.
 * Closing a zone ({@link CVInitJPI#CVCommDestroy}) removes its monitors the same way. A handler must not wait for a
 * thread that removes its monitor or closes its zone.
 */
public final class CVMonitorJPI {
    static { NativeLibrary.load(); }

    private CVMonitorJPI() {}

    public static native CVJReturnType CVRegisterCVMonitor(CVJZone zone, int monitorAddress, CVMonitor monitor);
    public static native CVJReturnType CVRemoveCVMonitor(CVJZone zone, int monitorAddress, CVMonitor monitor);
}
