package com.corvane.network.kynetlib;

import com.corvane.network.CVJReturnType;
import com.corvane.network.monitors.CVMonitor;

/**
 * Java monitors for a zone's asynchronous updates. A registered monitor receives its updates on the library's
 * thread named "user"; a monitor id is registered at most once (a second registration of the same id is refused
 * with 0xFD0D000C), and removing an id that has no registration gives 0xFD0D000C. While memory lasts, every update
 * reaches the monitor, in arrival order, however slow its handler: no queue on the way has a bound. What a slow
 * handler has not taken yet waits in the library as the packet it came in, at most 128 bytes of native memory per
 * update behind (a handful of updates ahead of it wait decoded), and nothing of it on the Java heap. The monitors
 * and C callbacks registered for the same address receive each update in turn: a slow handler holds that address's
 * updates back for all of them. Removing the monitor (or closing its zone) stops its deliveries at once. When memory
 * runs out, the library counts the updates
 * it loses and tells them to {@code HandleAsyncErrorUpdate} where they are missing (see the package's README), and
 * keeps the JVM running; a JVM that cannot get memory it needs itself may still end. An update that cannot be handed
 * over because the Java heap is full (its update object, an array or its text cannot be made) is counted and told
 * the same way, with the library's loss warning ("&lt;count&gt; updates lost: no memory to queue them"), before the
 * next update handed over, as soon as the heap has room for the warning. The handlers run with the context class
 * loader of the thread that registered the monitor.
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
