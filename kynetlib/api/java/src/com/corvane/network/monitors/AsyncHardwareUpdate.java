package com.corvane.network.monitors;

/** A hardware notification; no record kind produces one yet. */
public class AsyncHardwareUpdate {
    public AsyncHardwareUpdate() {}
}
