package com.corvane.network.monitors;

/** A status notification: switching, gain, preset and status changes of a virtual matrix. */
public class AsyncStatusUpdate {
    public final int updateType;
    public final int source;
    public final int destination;
    public final int networkClass;
    public final int classVersion;
    public final int virtualMatrix;
    public final int value;
    public final int gainType;
    public final int[] inputs;
    public final int[] outputs;
    public final int[] utility;

    public AsyncStatusUpdate(int updateType, int source, int destination, int networkClass, int classVersion,
                             int virtualMatrix, int value, int gainType, int[] inputs, int[] outputs, int[] utility) {
        this.updateType = updateType;
        this.source = source;
        this.destination = destination;
        this.networkClass = networkClass;
        this.classVersion = classVersion;
        this.virtualMatrix = virtualMatrix;
        this.value = value;
        this.gainType = gainType;
        this.inputs = inputs;
        this.outputs = outputs;
        this.utility = utility;
    }
}
