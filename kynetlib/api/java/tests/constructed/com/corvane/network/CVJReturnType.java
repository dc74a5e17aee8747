package com.corvane.network;

/**
 * A CVJReturnType as a client may ship it, with a check in its constructor: it marks every object it made. Put
 * before kynetlib.jar on the class path, it shows whether the library makes its results by this constructor. It has
 * the members the library and the test use.
 */
public class CVJReturnType {
    private final int returnCode;
    private final boolean constructed;

    public CVJReturnType(int returnCode) {
        this.returnCode = returnCode;
        this.constructed = true;
    }

    /** True when the constructor made this object. */
    public boolean IsConstructed() { return constructed; }

    public int GetReturnCode() { return returnCode; }
}
