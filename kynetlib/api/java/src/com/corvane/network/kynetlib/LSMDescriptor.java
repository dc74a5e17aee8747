package com.corvane.network.kynetlib;

import com.corvane.network.monitors.CVMonitor;

/** A request for the zone's logical switching model; the library writes the registration result back. */
public class LSMDescriptor {
    private final String lsmFilepath;
    private final boolean alwaysDiscover;
    private final CVMonitor callback;
    private volatile int registrationResult;

    public LSMDescriptor(String lsmFilepath, boolean alwaysDiscover, CVMonitor callback) {
        this.lsmFilepath = lsmFilepath;
        this.alwaysDiscover = alwaysDiscover;
        this.callback = callback;
    }

    public String GetLSMFilepath() { return lsmFilepath; }
    public boolean GetAlwaysDiscover() { return alwaysDiscover; }
    public CVMonitor GetCallback() { return callback; }
    public void SetRegistrationResult(int result) { registrationResult = result; }
    public int GetRegistrationResult() { return registrationResult; }
}
