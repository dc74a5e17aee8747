/** A class of the plugin only (its jar is on no class path): found only through the plugin's own loader. */
public final class PluginService {
    public static final String NAME = "plugin service";

    private PluginService() {}
}
