package com.corvane.network.kynetlib;

import com.corvane.network.CVJReturnType;

/**
 * The core publish service of a node: published information and diagnostics, resource-ID leases, publish-ID
 * registrations. A text comes back into the caller's char array, one byte per character (Latin-1), at most 65535
 * characters. An empty or null array that carries an in-and-out value gives 0xFF020002 and nothing is sent.
 */
public final class CVPublishJPI {
    static { NativeLibrary.load(); }

    private CVPublishJPI() {}

    public static native CVJReturnType CVPublishInfo(CVJZone zone, int address, int id, char[] text);
    public static native CVJReturnType CVPublishDiagnostic(CVJZone zone, int address, int id, int level, char[] text);
    public static native CVJReturnType CVGetResourceID(CVJZone zone, int address, int[] resourceID, int[] lease,
                                                       int option);
    public static native CVJReturnType CVRefreshResourceID(CVJZone zone, int address, int resourceID, int[] lease);
    public static native CVJReturnType CVReleaseResourceID(CVJZone zone, int address, int resourceID);
    public static native CVJReturnType CVRegisterPublishID(CVJZone zone, int address, int publishID, int value,
                                                           int[] verbosity, int[] interval);
    public static native CVJReturnType CVUnRegisterPublishID(CVJZone zone, int address, int publishID, int value);
}
