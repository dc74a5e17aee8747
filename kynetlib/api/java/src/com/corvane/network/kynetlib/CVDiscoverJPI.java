package com.corvane.network.kynetlib;

import com.corvane.model.simple.CVJChannel;
import com.corvane.model.simple.CVJLocalPreset;
import com.corvane.model.simple.CVJNode;
import com.corvane.model.simple.CVJVirtualMatrix;
import com.corvane.network.CVJReturnType;

/**
 * Queries of a zone's model: virtual matrices, local presets, virtual channels, nodes, name-space texts, slot IDs.
 * Results go into the caller's arrays and objects, never past an array's length; an empty or null array where a
 * value must be returned gives 0xFF020002 and nothing is asked. Null elements of object arrays are skipped. Texts
 * reach Java one character per byte (Latin-1).
 */
public final class CVDiscoverJPI {
    static { NativeLibrary.load(); }

    private CVDiscoverJPI() {}

    // Virtual matrices
    public static native CVJReturnType CVGetVMCount(CVJZone zone, int[] count);
    public static native CVJReturnType CVGetVMNumbers(CVJZone zone, int[] numbers);
    public static native CVJReturnType CVGetVMs(CVJZone zone, CVJVirtualMatrix[] matrices);
    public static native CVJReturnType CVGetVMNames(CVJZone zone, String[] names);
    public static native CVJReturnType CVGetVMDescriptions(CVJZone zone, String[] descriptions);
    public static native CVJReturnType CVGetSingleVM(CVJZone zone, int vm, CVJVirtualMatrix matrix);

    // Local presets
    public static native CVJReturnType CVGetLPNumbers(CVJZone zone, int vm, int[] numbers);
    public static native CVJReturnType CVGetLPs(CVJZone zone, int vm, CVJLocalPreset[] presets);
    public static native CVJReturnType CVGetLPNames(CVJZone zone, int vm, String[] names);
    public static native CVJReturnType CVGetLPDescriptions(CVJZone zone, int vm, String[] descriptions);
    public static native CVJReturnType CVGetLPSwitchSize(CVJZone zone, int vm, int preset, int[] size);
    public static native CVJReturnType CVGetSingleLP(CVJZone zone, int vm, int preset, CVJLocalPreset presetObject);
    public static native CVJReturnType CVGetSingleLPContents(CVJZone zone, int vm, int preset, int[] inputs,
                                                             int[] outputs);

    // Virtual channels (direction 0 sources, 1 destinations, 2 both)
    public static native CVJReturnType CVGetVCs(CVJZone zone, int vm, int direction, CVJChannel[] channels);
    public static native CVJReturnType CVGetVCNames(CVJZone zone, int vm, int direction, String[] names);
    public static native CVJReturnType CVGetVCDescriptions(CVJZone zone, int vm, int direction, String[] descriptions);
    public static native CVJReturnType CVGetSingleVC(CVJZone zone, int vm, int channel, CVJChannel channelObject,
                                                     int direction);

    // Nodes
    public static native CVJReturnType CVPingNode(CVJZone zone, int address);
    public static native CVJReturnType CVGetNodeCount(CVJZone zone, int productType, int[] count);
    public static native CVJReturnType CVGetNodeAddresses(CVJZone zone, int productType, int[] addresses);
    public static native CVJReturnType CVGetNodes(CVJZone zone, int productType, CVJNode[] nodes, int[] count);
    public static native CVJReturnType CVGetNodeNames(CVJZone zone, int productType, String[] names);
    public static native CVJReturnType CVGetNodeDescriptions(CVJZone zone, int productType, String[] descriptions);
    public static native CVJReturnType CVGetSingleNode(CVJZone zone, int address, CVJNode node);
    public static native CVJReturnType CVGetNamespaceElement(CVJZone zone, int address, int namespaceID,
                                                             int primaryKey, int secondaryKey, String[] text);
    public static native CVJReturnType CVGetSlotIDs(CVJZone zone, int address, int slotKind, int[] ids);
}
