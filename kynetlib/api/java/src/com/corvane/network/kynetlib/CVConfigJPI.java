package com.corvane.network.kynetlib;

import com.corvane.network.CVJReturnType;

/** Node configuration commands. */
public final class CVConfigJPI {
    static { NativeLibrary.load(); }

    private CVConfigJPI() {}

    public static native CVJReturnType CVSetMessageText(CVJZone zone, int address, String text, int iterations,
                                                        int scrollRate);
    public static native CVJReturnType CVRebootDevice(CVJZone zone, int address);
    public static native CVJReturnType CVEnableFragmentation(CVJZone zone, int address, boolean enable);
    public static native CVJReturnType CVDefineGlobalPreset(CVJZone zone, int preset);
}
