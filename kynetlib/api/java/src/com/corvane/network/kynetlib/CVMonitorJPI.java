package com.corvane.network.kynetlib;

import com.corvane.network.CVJReturnType;
import com.corvane.network.monitors.CVMonitor;

/**
 * Java monitors for a zone's asynchronous updates. A registered monitor receives its updates on the library's
 * thread named "user"; a monitor id is registered at most once (a second registration of the same id is refused
 * with 0xFD0D000C), and removing an id that has no registration gives 0xFD0D000C.
 */
public final class CVMonitorJPI {
    static { System.loadLibrary("KynetLib_Tdl"); }

    private CVMonitorJPI() {}

    public static native CVJReturnType CVRegisterCVMonitor(CVJZone zone, int monitorAddress, CVMonitor monitor);
    public static native CVJReturnType CVRemoveCVMonitor(CVJZone zone, int monitorAddress, CVMonitor monitor);
}
