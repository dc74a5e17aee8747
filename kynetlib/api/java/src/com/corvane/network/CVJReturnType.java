package com.corvane.network;

/** The 32-bit return code of a native method of the KynetLib Java interface (0xFF000000 is success). */
public class CVJReturnType {
    // The library sets this field directly on a new object (keep its name and type).
    private final int returnCode;

    public CVJReturnType(int returnCode) { this.returnCode = returnCode; }

    public int GetReturnCode() { return returnCode; }

    public boolean IsSuccess() { return returnCode == 0xFF000000; }

    @Override
    public String toString() { return String.format("0x%08X", returnCode); }
}
