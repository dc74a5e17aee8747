import java.lang.ref.WeakReference;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;

/**
 * kynetlib.jar in a class loader of its own, as an application server or a plugin host gives it: the program
 * itself never names a class of kynetlib.jar. Arguments: the test data folder, the node's journal and its control
 * pipe (as the runner gives them), then the row, kynetlib.jar and the plugin's jar (HostPlugin). Rows:
 * <ul>
 * <li>plugin: the jar only in the plugin's loader (the class path holds this program);</li>
 * <li>plugin_first: the jar also on the class path, the plugin's loader asks itself first (as hosts do);</li>
 * <li>dropped_loader: a plugin's loader is dropped; once it is collected, a new loader loads the library again;</li>
 * <li>context_loader: the host makes the plugin's loader the context class loader of the thread that calls the
 * plugin, which registers a monitor; the handler sees that loader as its own and finds a class of the plugin
 * through it;</li>
 * <li>open_zone: a plugin leaves a file zone open and its loader is dropped: the loader is collected all the same,
 * and the next plugin's loader finds the zone open under its handle and closes it.</li>
 * </ul>
 * Prints one line per failed check and "N passed, N failed"; exits with 1 when a check failed.
 */
public final class PluginHostTest {
    private static int passed;
    private static int failed;

    private PluginHostTest() {}

    private static void check(String what, boolean ok) {
        if (ok) {
            ++passed;
        } else {
            ++failed;
            System.out.println("FAILED: " + what);
        }
    }

    /** A loader that looks in its own jars first, then asks its parent. */
    static final class PluginFirstLoader extends URLClassLoader {
        PluginFirstLoader(URL[] urls) { super(urls, PluginFirstLoader.class.getClassLoader()); }

        @Override
        protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
            synchronized (getClassLoadingLock(name)) {
                Class<?> type = findLoadedClass(name);
                if (type == null && !name.startsWith("java.")) {
                    try {
                        type = findClass(name);
                    } catch (ClassNotFoundException e) {
                        type = null;
                    }
                }
                if (type == null) return super.loadClass(name, resolve);
                if (resolve) resolveClass(type);
                return type;
            }
        }
    }

    private static URL[] jars;
    private static String control;

    private static URLClassLoader plugin(boolean first) {
        return first ? new PluginFirstLoader(jars) : new URLClassLoader(jars, PluginHostTest.class.getClassLoader());
    }

    /** HostPlugin.run of the loader: its failures ("" for none). */
    private static String run(ClassLoader loader, int count) throws ReflectiveOperationException {
        Class<?> type = Class.forName("HostPlugin", true, loader);
        return (String) type.getMethod("run", String.class, int.class).invoke(null, control, count);
    }

    private static void deliver(String what, boolean first) throws Exception {
        try (URLClassLoader loader = plugin(first)) {
            final String failures = run(loader, 5);
            check(what + ": every update delivered (" + failures + ")", failures.isEmpty());
        }
    }

    /** Runs a plugin in a loader that is then dropped; returns a weak reference to that loader. */
    private static WeakReference<ClassLoader> runAndDrop() throws Exception {
        URLClassLoader loader = plugin(false);
        final String failures = run(loader, 3);
        check("the first plugin: every update delivered (" + failures + ")", failures.isEmpty());
        loader.close();
        return new WeakReference<>(loader);
    }

    /** True once the loader is collected (within 10 s). */
    private static boolean collected(WeakReference<ClassLoader> loader) throws InterruptedException {
        for (int i = 0; i < 200 && loader.get() != null; ++i) {
            System.gc();
            Thread.sleep(50);
        }
        return loader.get() == null;
    }

    /**
     * HostPlugin's static method of that name in a new plugin loader, once the library loads there: the VM unloads
     * it from a collected loader on its own thread, and until then a new loader is told it is loaded elsewhere.
     */
    private static Object inNewLoader(String name, Class<?>[] types, Object... args) throws Exception {
        Throwable last = null;
        for (int i = 0; i < 100; ++i) {
            try (URLClassLoader loader = plugin(false)) {
                return Class.forName("HostPlugin", true, loader).getMethod(name, types).invoke(null, args);
            } catch (InvocationTargetException e) {
                if (!(e.getCause() instanceof UnsatisfiedLinkError)) throw e;
                last = e.getCause();
                System.gc();
                Thread.sleep(100);
            }
        }
        check("a new loader loads the library (last refusal: " + last + ")", false);
        return null;
    }

    private static void droppedLoader() throws Exception {
        check("the dropped loader is collected", collected(runAndDrop()));
        final Object failures = inNewLoader("run", new Class<?>[] {String.class, int.class}, control, 3);
        check("the new plugin: every update delivered (" + failures + ")", "".equals(failures));
    }

    /** Opens a file zone in a plugin's loader, which is then dropped; returns a weak reference to that loader. */
    private static WeakReference<ClassLoader> openAndDrop(String path, int[] handle) throws Exception {
        URLClassLoader loader = plugin(false);
        handle[0] = (Integer) Class.forName("HostPlugin", true, loader).getMethod("openFileZone", String.class)
            .invoke(null, path);
        check("the plugin's file zone opens (handle " + handle[0] + ")", handle[0] > 0);
        loader.close();
        return new WeakReference<>(loader);
    }

    /** A zone left open keeps no loader: the loader goes, the zone stays open for the next loader to use and close. */
    private static void openZone(Path testdata) throws Exception {
        final int[] handle = {-1};
        check("the loader of a plugin that left its zone open is collected",
              collected(openAndDrop(testdata.resolve("zones/small_system.vorm").toString(), handle)));
        final Object failures = inNewLoader("countAndClose", new Class<?>[] {int.class, int.class}, handle[0], 2);
        check("the next plugin uses the zone left open, then closes it (" + failures + ")", "".equals(failures));
    }

    private static void contextLoader() throws Exception {
        check("the class path alone has no class of the plugin", ClassLoader.getSystemClassLoader()
              .getResource("PluginService.class") == null);
        try (URLClassLoader loader = plugin(false)) {
            final Thread self = Thread.currentThread();
            final ClassLoader own = self.getContextClassLoader();
            self.setContextClassLoader(loader);  // as an application server does before it calls a plugin
            try {
                Class<?> type = Class.forName("HostPlugin", true, loader);
                final String failures = (String) type.getMethod("contextLoader", String.class).invoke(null, control);
                check("the handler runs with the registering thread's context class loader (" + failures + ")",
                      failures.isEmpty());
            } finally {
                self.setContextClassLoader(own);
            }
        }
    }

    public static void main(String[] args) {
        try {
            control = args[2];
            final String row = args[3];
            jars = new URL[] {Path.of(args[4]).toUri().toURL(), Path.of(args[5]).toUri().toURL()};
            switch (row) {
            case "plugin": deliver("the jar only in the plugin's loader", false); break;
            case "plugin_first": deliver("the jar also on the class path, the plugin's loader first", true); break;
            case "dropped_loader": droppedLoader(); break;
            case "context_loader": contextLoader(); break;
            case "open_zone": openZone(Path.of(args[0])); break;
            default: check("known row " + row, false);
            }
        } catch (Throwable t) {
            ++failed;
            System.out.println("FAILED: unexpected " + t);
            t.printStackTrace(System.out);
        }
        System.out.println(passed + " passed, " + failed + " failed");
        System.out.flush();
        System.exit(failed == 0 ? 0 : 1);
    }
}
