package com.corvane.model.simple;

/** A virtual channel of a virtual matrix (type 0 source, 1 destination), filled by discovery. */
public class CVJChannel {
    private int channelNumber;
    private int channelType;
    private String name;
    private String description;

    public void SetChannelNumber(int channelNumber) { this.channelNumber = channelNumber; }
    public void SetChannelType(int channelType) { this.channelType = channelType; }
    public void SetName(String name) { this.name = name; }
    public void SetDescription(String description) { this.description = description; }

    public int GetChannelNumber() { return channelNumber; }
    public int GetChannelType() { return channelType; }
    public String GetName() { return name; }
    public String GetDescription() { return description; }
}
