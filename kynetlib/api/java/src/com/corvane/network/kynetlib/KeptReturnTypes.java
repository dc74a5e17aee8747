package com.corvane.network.kynetlib;

/**
 * Holds the CVJReturnType objects of the library's own codes, which the library makes when it is loaded and hands
 * out again at every call. The library itself keeps only weak references to them, so that nothing of it keeps this
 * class loader alive once its host drops it; this field keeps them alive as long as the loader is.
 */
final class KeptReturnTypes {
    static Object[] objects;

    private KeptReturnTypes() {}
}
