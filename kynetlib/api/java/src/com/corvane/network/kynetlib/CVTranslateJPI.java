package com.corvane.network.kynetlib;

/** Names of return codes. */
public final class CVTranslateJPI {
    static { System.loadLibrary("KynetLib_Tdl"); }

    private CVTranslateJPI() {}

    public static native String CVTranslateReturnCode(int code);
}
