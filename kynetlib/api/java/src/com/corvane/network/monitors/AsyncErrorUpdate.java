package com.corvane.network.monitors;

/** An error report of a node: its type, header fields, codes and message text. */
public class AsyncErrorUpdate {
    public final int errorType;
    public final int source;
    public final int destination;
    public final int networkClass;
    public final int classVersion;
    private int refinement;
    private int errorClass;
    private int errorCode;
    private String errorString = "";

    public AsyncErrorUpdate(int errorType, int source, int destination, int networkClass, int classVersion) {
        this.errorType = errorType;
        this.source = source;
        this.destination = destination;
        this.networkClass = networkClass;
        this.classVersion = classVersion;
    }

    public void setErrorCodes(int refinement, int errorClass, int errorCode) {
        this.refinement = refinement;
        this.errorClass = errorClass;
        this.errorCode = errorCode;
    }

    public void setErrorString(String errorString) { this.errorString = errorString; }

    public int getRefinement() { return refinement; }
    public int getErrorClass() { return errorClass; }
    public int getErrorCode() { return errorCode; }
    public String getErrorString() { return errorString; }
}
