package com.corvane.network.kynetlib;

/** Names of return codes. */
public final class CVTranslateJPI {
    static { NativeLibrary.load(); }

    private CVTranslateJPI() {}

    public static native String CVTranslateReturnCode(int code);
}
