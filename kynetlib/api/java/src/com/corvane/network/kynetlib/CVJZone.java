package com.corvane.network.kynetlib;

/** A zone as Java sees it: its handle (0 = the default zone) and what opens it. */
public class CVJZone {
    private volatile int zoneID;
    private final CVJCommMethod commMethod;
    private final LSMDescriptor lsmDescriptor;
    private final LogDescriptor logDescriptor;

    public CVJZone(int zoneID) { this(zoneID, null, null, null); }

    public CVJZone(CVJCommMethod commMethod, LSMDescriptor lsmDescriptor, LogDescriptor logDescriptor) {
        this(0, commMethod, lsmDescriptor, logDescriptor);
    }

    public CVJZone(int zoneID, CVJCommMethod commMethod, LSMDescriptor lsmDescriptor, LogDescriptor logDescriptor) {
        this.zoneID = zoneID;
        this.commMethod = commMethod;
        this.lsmDescriptor = lsmDescriptor;
        this.logDescriptor = logDescriptor;
    }

    public int GetZoneID() { return zoneID; }
    public void SetZoneID(int zoneID) { this.zoneID = zoneID; }
    public CVJCommMethod GetCommMethod() { return commMethod; }
    public LSMDescriptor GetLSMDescriptor() { return lsmDescriptor; }
    public LogDescriptor GetLogDescriptor() { return logDescriptor; }
}
