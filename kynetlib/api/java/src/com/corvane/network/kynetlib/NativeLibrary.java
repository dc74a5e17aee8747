package com.corvane.network.kynetlib;

import java.io.File;

/**
 * Loads the library the native classes live in by its SONAME, libKynetLib_Tdl.so.1, the one file a runtime-only
 * install holds (the unversioned name is the development link, not installed with the runtime). The folders searched
 * are those of java.library.path, in their order, as System.loadLibrary searches them; the library is loaded through
 * this class's loader, the loader of every class of the jar.
 */
final class NativeLibrary {
    /** The SONAME of the library: the major number is the interface version this jar was built for. */
    static final String FILE_NAME = "libKynetLib_Tdl.so.1";

    private NativeLibrary() {}

    /**
     * Loads the library unless this class's loader holds it already. Throws UnsatisfiedLinkError naming the file and
     * the folders searched when none holds it, or the loader's own reason when it does not load.
     */
    static void load() {
        String path = System.getProperty("java.library.path", "");
        for (String folder : path.split(File.pathSeparator)) {
            if (folder.isEmpty()) continue;
            File file = new File(folder, FILE_NAME);
            if (file.isFile()) {
                System.load(file.getAbsolutePath());
                return;
            }
        }
        throw new UnsatisfiedLinkError("no " + FILE_NAME + " in java.library.path: " + path);
    }
}
