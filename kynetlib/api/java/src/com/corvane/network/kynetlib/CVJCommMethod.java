package com.corvane.network.kynetlib;

/** The link of a zone: kind (CVCommMethod settingType), port or address text, and authentication. */
public class CVJCommMethod {
    private final int commSettingType;
    private final int baud;
    private final int commID;
    private final boolean keepLinkOpen;
    private final String utilityString;
    private final int authenticationType;
    private final String userName;
    private final String password;

    public CVJCommMethod(int commSettingType, int baud, int commID, boolean keepLinkOpen, String utilityString,
                         int authenticationType, String userName, String password) {
        this.commSettingType = commSettingType;
        this.baud = baud;
        this.commID = commID;
        this.keepLinkOpen = keepLinkOpen;
        this.utilityString = utilityString;
        this.authenticationType = authenticationType;
        this.userName = userName;
        this.password = password;
    }

    public int GetBaud() { return baud; }
    public int GetCommID() { return commID; }
    public boolean GetKeepLinkOpen() { return keepLinkOpen; }
    public int GetCommSettingType() { return commSettingType; }
    public String GetUtilityString() { return utilityString; }
    public int GetAuthenticationType() { return authenticationType; }
    public String GetUserName() { return userName; }
    public String GetPassword() { return password; }
}
