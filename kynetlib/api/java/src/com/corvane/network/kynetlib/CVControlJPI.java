package com.corvane.network.kynetlib;

import com.corvane.network.CVJReturnType;

/**
 * Control requests to a zone's nodes. Signal-processing values are width x count bytes, one byte per int
 * element (its low 8 bits on the way out, 0 to 255 on the way back).
 */
public final class CVControlJPI {
    static { System.loadLibrary("KynetLib_Tdl"); }

    private CVControlJPI() {}

    public static native CVJReturnType CVSetSignalProcessingParameterRequest(CVJZone zone, int address, int direction,
            int aspi, int sigProcID, int paramID, int width, int count, int[] value);
    public static native CVJReturnType CVGetSignalProcessingParameterRequest(CVJZone zone, int address, int direction,
            int aspi, int sigProcID, int paramID, int width, int count, int[] value);
}
