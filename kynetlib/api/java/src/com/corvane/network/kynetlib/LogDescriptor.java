package com.corvane.network.kynetlib;

import java.util.ArrayList;
import java.util.List;

/** Capture logs asked for at zone creation; the library reports one result per log, in path order. */
public class LogDescriptor {
    /** One reported result: the log's path and its return code. */
    public static final class Result {
        public final String path;
        public final int code;

        Result(String path, int code) {
            this.path = path;
            this.code = code;
        }
    }

    private final String[] logPaths;
    private final int[] logTypes;
    private final int[] interceptionPoints;
    private final List<Result> results = new ArrayList<>();

    public LogDescriptor(String[] logPaths, int[] logTypes, int[] interceptionPoints) {
        this.logPaths = logPaths;
        this.logTypes = logTypes;
        this.interceptionPoints = interceptionPoints;
    }

    public String[] GetLogPaths() { return logPaths; }
    public int[] GetLogTypes() { return logTypes; }
    public int[] GetInterceptionPoints() { return interceptionPoints; }
    public synchronized void SetResultForLog(String path, int result) { results.add(new Result(path, result)); }
    public synchronized List<Result> GetResults() { return new ArrayList<>(results); }
}
