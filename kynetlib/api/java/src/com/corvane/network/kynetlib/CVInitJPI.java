package com.corvane.network.kynetlib;

import com.corvane.network.CVJReturnType;

/** Zone set-up, capture logs and library information. A zone id of 0 means the default zone. */
public final class CVInitJPI {
    static { NativeLibrary.load(); }

    private CVInitJPI() {}

    public static native CVJReturnType CVZoneInit(CVJZone zone);
    /**
     * Closes the zone; its monitors go with it, once none of their handlers runs any more (also those another thread
     * is removing). From inside a handler it waits for no handler; from a handler of one of the zone's own monitors it
     * is refused with 0xFF020004 and the zone stays.
     */
    public static native CVJReturnType CVCommDestroy(CVJZone zone);
    public static native CVJReturnType CVStartZoneLog(CVJZone zone, String path, int logType, int interceptionPoint);
    public static native CVJReturnType CVPauseZoneLog(CVJZone zone, String path);
    public static native CVJReturnType CVResumeZoneLog(CVJZone zone, String path);
    public static native CVJReturnType CVStopZoneLog(CVJZone zone, String path);
    public static native String CVJGetLibraryVersion();
    public static native String CVGetDLLBuildDate();
    public static native CVJReturnType SetLibraryAddress(int address);
    public static native CVJReturnType CVGetAvailableNICNames(String[] names);
    public static native CVJReturnType CVGetAvailableNICs(String[] names);
    public static native CVJReturnType CVCommInit(CVJCommMethod commMethod, CVJZone zone);
    public static native CVJReturnType CVStartPacketLog(String directory);
    public static native CVJReturnType CVPausePacketLog();
    public static native CVJReturnType CVResumePacketLog();
    public static native CVJReturnType CVStopPacketLog();
}
