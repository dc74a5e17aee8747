package com.corvane.network.monitors;

/** A virtual-matrix heartbeat (update type 7). */
public class AsyncVMUpdate {
    public final int updateType;
    public final int source;
    public final int destination;
    public final int networkClass;
    public final int classVersion;
    public final int[] listA;
    public final int[] listB;
    public final int[] listC;

    public AsyncVMUpdate(int updateType, int source, int destination, int networkClass, int classVersion,
                         int[] listA, int[] listB, int[] listC) {
        this.updateType = updateType;
        this.source = source;
        this.destination = destination;
        this.networkClass = networkClass;
        this.classVersion = classVersion;
        this.listA = listA;
        this.listB = listB;
        this.listC = listC;
    }
}
