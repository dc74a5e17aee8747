package com.corvane.network.monitors;

/** A published diagnostic text (update type 13) with its resource id and publish values. */
public class AsyncPublishUpdate {
    public final int updateType;
    public final int source;
    public final int destination;
    public final int networkClass;
    public final int classVersion;
    public final int resourceID;
    public final int valueA;
    public final int valueB;
    public final int verbosity;
    public final String text;

    public AsyncPublishUpdate(int updateType, int source, int destination, int networkClass, int classVersion,
                              int resourceID, int valueA, int valueB, int verbosity, String text) {
        this.updateType = updateType;
        this.source = source;
        this.destination = destination;
        this.networkClass = networkClass;
        this.classVersion = classVersion;
        this.resourceID = resourceID;
        this.valueA = valueA;
        this.valueB = valueB;
        this.verbosity = verbosity;
        this.text = text;
    }
}
