package com.corvane.network;

/**
 * The 32-bit return code of a native method of the KynetLib Java interface (0xFF000000 is success).
 *
 * <p>Compare results by their code, with {@link #equals} or {@link #GetReturnCode}, never by identity: for the
 * library's own codes every call returns one shared object per code, while a code the system reported comes in a
 * new object each time. For the same reason a client must not lock on a result ({@code synchronized}): an unrelated
 * thread may hold the same object.
 */
public final class CVJReturnType {
    private final int returnCode;

    public CVJReturnType(int returnCode) { this.returnCode = returnCode; }

    public int GetReturnCode() { return returnCode; }

    public boolean IsSuccess() { return returnCode == 0xFF000000; }

    /** True for a CVJReturnType of the same code. */
    @Override
    public boolean equals(Object other) {
        return other instanceof CVJReturnType && ((CVJReturnType) other).returnCode == returnCode;
    }

    @Override
    public int hashCode() { return Integer.hashCode(returnCode); }

    @Override
    public String toString() { return String.format("0x%08X", returnCode); }
}
