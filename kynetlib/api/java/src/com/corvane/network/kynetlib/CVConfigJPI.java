package com.corvane.network.kynetlib;

import com.corvane.network.CVJReturnType;

/** Node configuration commands. */
public final class CVConfigJPI {
    static { System.loadLibrary("KynetLib_Tdl"); }

    private CVConfigJPI() {}

    public static native CVJReturnType CVRebootDevice(CVJZone zone, int address);
}
