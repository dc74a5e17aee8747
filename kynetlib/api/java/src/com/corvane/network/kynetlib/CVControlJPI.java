package com.corvane.network.kynetlib;

import com.corvane.network.CVJReturnType;

/**
 * Switching, presets, gain, status and audio of a zone's virtual matrices, and signal-processing requests.
 * Lists go out as the low 16 bits of each element (8 bits for bands and balance values); a list longer than the
 * request's count can carry is refused with 0xFF020002. Results never go past a result array's length.
 * Signal-processing values are width x count bytes, one byte per int element (its low 8 bits on the way out,
 * 0 to 255 on the way back).
 */
public final class CVControlJPI {
    static { NativeLibrary.load(); }

    private CVControlJPI() {}

    public static native CVJReturnType CVExecuteSwitch(CVJZone zone, int vm, int input, int output);
    public static native CVJReturnType CVExecuteOneToOne(CVJZone zone, int vm, int[] inputs, int[] outputs);
    public static native CVJReturnType CVExecuteOneToMany(CVJZone zone, int vm, int input, int[] outputs);
    public static native CVJReturnType CVExecuteOneToAll(CVJZone zone, int vm, int input);
    public static native CVJReturnType CVExecuteSourceDisconnect(CVJZone zone, int vm, int[] inputs);
    public static native CVJReturnType CVExecuteDestinationDisconnect(CVJZone zone, int vm, int[] outputs);
    public static native CVJReturnType CVExecuteDisconnectAll(CVJZone zone, int vm);
    public static native CVJReturnType CVExecuteLocalPresets(CVJZone zone, int vm, int[] presets);
    public static native CVJReturnType CVExecuteGlobalPreset(CVJZone zone, int preset);
    public static native CVJReturnType CVExecuteSetGain(CVJZone zone, int vm, int[] channels, int channelType, int gain);
    public static native CVJReturnType CVExecuteAdjustGain(CVJZone zone, int vm, int[] channels, int channelType, int step);
    public static native CVJReturnType CVExecuteIncrementGain(CVJZone zone, int vm, int[] channels, int channelType);
    public static native CVJReturnType CVExecuteDecrementGain(CVJZone zone, int vm, int[] channels, int channelType);
    public static native CVJReturnType CVExecuteMuteGain(CVJZone zone, int vm, int[] channels, int channelType);
    public static native CVJReturnType CVExecuteUnmuteGain(CVJZone zone, int vm, int[] channels, int channelType);
    public static native CVJReturnType CVRequestGainSetting(CVJZone zone, int vm, int channel, int channelType, int[] gain);
    public static native CVJReturnType CVRequestStatus(CVJZone zone, int vm, int output, int[] status);
    public static native CVJReturnType CVRequestDumpStatus(CVJZone zone, int vm, int[] statuses);
    public static native CVJReturnType CVRequestDumpGain(CVJZone zone, int vm, int channelType, int[] gains);
    public static native CVJReturnType CVRequestMultiStatus(CVJZone zone, int vm, int[] outputs, int[] statuses);
    public static native CVJReturnType CVExecuteSetEQValues(CVJZone zone, int vm, int b, int c, int[] bands, int[] values);
    public static native CVJReturnType CVExecuteSetToneValues(CVJZone zone, int vm, int b, int c, int[] bands, int[] values);
    public static native CVJReturnType CVRequestGetEQValues(CVJZone zone, int vm, int b, int c, int[] bands, int[] values);
    public static native CVJReturnType CVRequestGetToneValues(CVJZone zone, int vm, int b, int c, int[] bands, int[] values);
    public static native CVJReturnType CVExecuteSetBalance(CVJZone zone, int vm, int b, int c, int[] values);
    public static native CVJReturnType CVRequestGetBalance(CVJZone zone, int vm, int b, int c, int[] count, int[] values);

    public static native CVJReturnType CVSetSignalProcessingParameterRequest(CVJZone zone, int address, int direction,
            int aspi, int sigProcID, int paramID, int width, int count, int[] value);
    public static native CVJReturnType CVGetSignalProcessingParameterRequest(CVJZone zone, int address, int direction,
            int aspi, int sigProcID, int paramID, int width, int count, int[] value);
}
