package com.corvane.network.kynetlib;

import com.corvane.model.simple.CVJNode;
import com.corvane.network.CVJReturnType;

/** Queries of a zone's nodes. Results go into the caller's arrays, never past their length. */
public final class CVDiscoverJPI {
    static { System.loadLibrary("KynetLib_Tdl"); }

    private CVDiscoverJPI() {}

    public static native CVJReturnType CVPingNode(CVJZone zone, int address);
    public static native CVJReturnType CVGetNodeCount(CVJZone zone, int productType, int[] count);
    public static native CVJReturnType CVGetNodeAddresses(CVJZone zone, int productType, int[] addresses);
    public static native CVJReturnType CVGetNodes(CVJZone zone, int productType, CVJNode[] nodes, int[] count);
    public static native CVJReturnType CVGetNodeNames(CVJZone zone, int productType, String[] names);
    public static native CVJReturnType CVGetNodeDescriptions(CVJZone zone, int productType, String[] descriptions);
    public static native CVJReturnType CVGetSingleNode(CVJZone zone, int address, CVJNode node);
    public static native CVJReturnType CVGetSlotIDs(CVJZone zone, int address, int slotKind, int[] ids);
}
