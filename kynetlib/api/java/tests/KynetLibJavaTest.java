import com.corvane.model.simple.CVJChannel;
import com.corvane.model.simple.CVJLocalPreset;
import com.corvane.model.simple.CVJNode;
import com.corvane.model.simple.CVJVirtualMatrix;
import com.corvane.network.CVJReturnType;
import com.corvane.network.kynetlib.CVConfigJPI;
import com.corvane.network.kynetlib.CVControlJPI;
import com.corvane.network.kynetlib.CVDiscoverJPI;
import com.corvane.network.kynetlib.CVInitJPI;
import com.corvane.network.kynetlib.CVJCommMethod;
import com.corvane.network.kynetlib.CVJZone;
import com.corvane.network.kynetlib.CVPublishJPI;
import com.corvane.network.kynetlib.CVTranslateJPI;
import com.corvane.network.kynetlib.LogDescriptor;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;

/**
 * The Java interface of KynetLib from outside. Arguments: the test data folder and the journal of the simulated
 * node that answers on COM7. Prints one line per failed check and "N passed, N failed"; exits 1 on any failure.
 */
public final class KynetLibJavaTest extends Checks {
    private static final int SUCCESS = 0xFF000000;
    private static final int BAD_VALUE = 0xFF020002;
    private static final int BUFFER_OVERFLOW = 0xFF020006;
    private static final int BUFFER_UNDERFLOW = 0xFF020007;
    private static final int INVALID_VC = 0xFD070003;
    private static final int UNSUPPORTED = 0xFD0D0005;
    private static final int UNKNOWN_ZONE = 0xFD0D0009;
    private static final int NODE = 0x00123456;
    private static final int EVERY_NODE = 20;
    private static final int INVALID_DESCRIPTION = 0xFD0D0003;

    private static Path testdata;
    private static Path journal;

    /** A matrix object that refuses its number of sources. */
    private static final class RefusingMatrix extends CVJVirtualMatrix {
        @Override
        public void SetNumSources(int numSources) { throw new IllegalStateException("refused"); }
    }



    private static CVJZone fileZone(String name) {
        CVJCommMethod file = new CVJCommMethod(0, 0, 0, false, testdata.resolve(name).toString(), 0, "", "");
        CVJZone zone = new CVJZone(file, null, null);
        checkCode("file zone " + name + " opens", SUCCESS, CVInitJPI.CVZoneInit(zone));
        return zone;
    }


    private static long journalCount(String text) throws Exception {
        return Files.readAllLines(journal).stream().filter(line -> line.contains(text)).count();
    }

    private static long lineCount(Path file, String line) throws Exception {
        return Files.readAllLines(file).stream().filter(line::equals).count();
    }

    /** A control line to the simulated node (the runner's pipe beside its journal), waiting for its "ok". */
    private static void nodeControl(String line) throws Exception {
        Path answers = journal.resolveSibling("node.out");
        long before = lineCount(answers, "ok");
        Files.writeString(journal.resolveSibling("control"), line + "\n");
        for (int i = 0; i < 200 && lineCount(answers, "ok") == before; ++i) Thread.sleep(25);
        check("the node took \"" + line + "\"", lineCount(answers, "ok") > before);
    }

    /** The characters of a text array up to its first NUL. */
    private static String text(char[] chars) {
        int end = 0;
        while (end < chars.length && chars[end] != 0) ++end;
        return new String(chars, 0, end);
    }

    // ------------------------------------------------------------ library information

    private static void libraryInformation() {
        check("version is 1.5.19", "1.5.19".equals(CVInitJPI.CVJGetLibraryVersion()));
        check("build date has its 11 characters", CVInitJPI.CVGetDLLBuildDate().length() == 11);
        String[][] names = {{"BadValue", null}, {"Success", null}, {"UnsupportedOnCommLink", null},
                            {"SystemError_SerialPortUnavailable", null}};
        int[] codes = {BAD_VALUE, SUCCESS, UNSUPPORTED, 0xFE010002};
        for (int i = 0; i < codes.length; ++i) {
            String name = CVTranslateJPI.CVTranslateReturnCode(codes[i]);
            check(String.format("0x%08X translates to %s, whole (got %s)", codes[i], names[i][0], name),
                  names[i][0].equals(name));
        }
        // Results compare by their code: one call's result equals another's and a new object of its code.
        CVJReturnType first = CVDiscoverJPI.CVPingNode(null, NODE);
        CVJReturnType second = CVDiscoverJPI.CVPingNode(null, NODE);
        check("two results of one code are equal, with one hash code (got " + first + ", " + second + ")",
              first != null && first.equals(second) && first.hashCode() == second.hashCode());
        check("a result equals a new CVJReturnType of its code",
              new CVJReturnType(BAD_VALUE).equals(first) && new CVJReturnType(BAD_VALUE).hashCode() == first.hashCode());
        check("results of different codes differ", !new CVJReturnType(SUCCESS).equals(first) && !first.equals(null)
              && !first.equals(Integer.valueOf(BAD_VALUE)));
        String[] nics = {"untouched", "untouched"};
        CVJReturnType r = CVInitJPI.CVGetAvailableNICNames(nics);
        check("interface names return a code", r != null);
        check("interface names leave no null element", nics[0] != null && nics[1] != null);
    }

    // ------------------------------------------------------------ zones over files

    private static void fileZones() {
        CVJZone zone = fileZone("zones/small_system.vorm");
        check("a zone's id is at least 0x1000", Integer.compareUnsigned(zone.GetZoneID(), 0x1000) >= 0);

        CVJNode[] nodes = new CVJNode[10];
        for (int i = 0; i < nodes.length; ++i) nodes[i] = new CVJNode();
        int[] count = {-1};
        CVJZone four = fileZone("java/four_nodes.vorm");
        checkCode("ten objects for four nodes: room above the count", BUFFER_UNDERFLOW,
                  CVDiscoverJPI.CVGetNodes(four, EVERY_NODE, nodes, count));
        check("count 4 (got " + count[0] + ")", count[0] == 4);
        check("objects 0-3 filled", nodes[0].GetName() != null && nodes[3].GetName() != null);
        check("objects 4-9 untouched", Arrays.stream(nodes, 4, 10).allMatch(n -> n.GetName() == null && n.GetKynetID() == 0));
        check("first node is the main enclosure, 0x00100000",
              "core".equals(nodes[0].GetName()) && nodes[0].GetKynetID() == 0x00100000
                  && "Main enclosure".equals(nodes[0].GetDescription()));

        CVJNode[] two = {new CVJNode(), null};
        int[] twoCount = {0};
        CVJReturnType r = CVDiscoverJPI.CVGetNodes(four, EVERY_NODE, two, twoCount);
        check("two objects for four nodes: overflow, count 2",
              r != null && r.GetReturnCode() == 0xFF020006 && twoCount[0] == 2 && two[0].GetName() != null);

        int[] empty = {};
        checkCode("node count into an empty array", BAD_VALUE, CVDiscoverJPI.CVGetNodeCount(four, EVERY_NODE, empty));
        int[] addresses = new int[2];
        CVDiscoverJPI.CVGetNodeAddresses(four, EVERY_NODE, addresses);
        check("addresses stop at the array's length",
              addresses[0] == 0x00100000 && addresses[1] == 0x00100001);
        String[] nodeNames = {"x", "x", "x", "x", "x", "x"};
        CVDiscoverJPI.CVGetNodeNames(four, EVERY_NODE, nodeNames);
        check("node names: four names, the other elements the client's (got " + Arrays.toString(nodeNames) + ")",
              "core".equals(nodeNames[0]) && "keypad".equals(nodeNames[3]) && "x".equals(nodeNames[4])
                  && "x".equals(nodeNames[5]));

        // Bytes above 0x7F reach Java as Latin-1 characters.
        CVJZone latin1 = fileZone("java/latin1_node.vorm");
        CVJNode[] stage = {new CVJNode()};
        int[] stageCount = {0};
        CVDiscoverJPI.CVGetNodes(latin1, EVERY_NODE, stage, stageCount);
        check("a Latin-1 description (got " + stage[0].GetDescription() + ")",
              stageCount[0] == 1 && "B\u00fchne".equals(stage[0].GetDescription()));
        String[] descriptions = new String[1];
        CVDiscoverJPI.CVGetNodeDescriptions(latin1, EVERY_NODE, descriptions);
        check("a Latin-1 description row", "B\u00fchne".equals(descriptions[0]));
        checkCode("Latin-1 zone closes", SUCCESS, CVInitJPI.CVCommDestroy(latin1));

        checkCode("a null zone object is refused", BAD_VALUE, CVDiscoverJPI.CVPingNode(null, NODE));
        checkCode("a file zone refuses a signal-processing set", UNSUPPORTED,
                  CVControlJPI.CVSetSignalProcessingParameterRequest(four, NODE, 0, 1, 2, 3, 1, 2, new int[] {1, 2}));

        // Three capture logs on a file zone: each one's result, in path order.
        String[] paths = {"a.acp", "b.acp", "c.acp"};
        LogDescriptor logs = new LogDescriptor(paths, new int[] {0, 0, 0}, new int[] {1, 1, 1});
        CVJZone logged = new CVJZone(new CVJCommMethod(0, 0, 0, false,
                testdata.resolve("zones/small_system.vorm").toString(), 0, "", ""), null, logs);
        CVInitJPI.CVZoneInit(logged);
        List<LogDescriptor.Result> results = logs.GetResults();
        check("SetResultForLog called three times", results.size() == 3);
        for (int i = 0; i < results.size() && i < 3; ++i)
            check("log result " + i + " for " + paths[i], paths[i].equals(results.get(i).path) && results.get(i).code != 0);
        LogDescriptor shortTypes = new LogDescriptor(paths, new int[] {0}, new int[] {1, 1, 1});
        CVJZone refused = new CVJZone(new CVJCommMethod(0, 0, 0, false,
                testdata.resolve("zones/small_system.vorm").toString(), 0, "", ""), null, shortTypes);
        checkCode("log types shorter than the paths are refused", BAD_VALUE, CVInitJPI.CVZoneInit(refused));
        check("a refused zone gets no id", refused.GetZoneID() == 0);

        for (CVJZone z : new CVJZone[] {zone, four, logged})
            if (z.GetZoneID() != 0) checkCode("file zone closes", SUCCESS, CVInitJPI.CVCommDestroy(z));
        checkCode("a closed zone is unknown", UNKNOWN_ZONE, CVInitJPI.CVCommDestroy(zone));
    }

    // ------------------------------------------------------------ the model of a file zone

    private static void modelQueries() {
        CVJZone zone = fileZone("zones/three_matrices.vorm");
        check("a zone's id is at least 0x1000 (got " + Integer.toHexString(zone.GetZoneID()) + ")",
              Integer.compareUnsigned(zone.GetZoneID(), 0x1000) >= 0);
        int[] vmCount = {-1};
        checkCode("matrix count", SUCCESS, CVDiscoverJPI.CVGetVMCount(zone, vmCount));
        check("three matrices (got " + vmCount[0] + ")", vmCount[0] == 3);
        checkCode("matrix count into an empty array", BAD_VALUE, CVDiscoverJPI.CVGetVMCount(zone, new int[0]));

        // Three names asked; as many strings stored as there are matrices, the rest stays the client's.
        CVJZone two = fileZone("zones/small_system.vorm");
        Object[][] nameCases = {{zone, SUCCESS, new String[] {"house", "auditorium", "spare"}},
                                {two, BUFFER_UNDERFLOW, new String[] {"house", "stage", "x"}}};
        for (Object[] c : nameCases) {
            String[] names = {"x", "x", "x"};
            checkCode("matrix names into three", (Integer) c[1], CVDiscoverJPI.CVGetVMNames((CVJZone) c[0], names));
            check("matrix names " + Arrays.toString(names), Arrays.equals(names, (String[]) c[2]));
        }
        checkCode("small system closes", SUCCESS, CVInitJPI.CVCommDestroy(two));
        String[] descriptions = new String[1];
        checkCode("one description of three", BUFFER_OVERFLOW, CVDiscoverJPI.CVGetVMDescriptions(zone, descriptions));
        check("first description", "House matrix".equals(descriptions[0]));

        // Matrix objects: a null element is skipped, an element past the matrices is left as it was.
        CVJVirtualMatrix[] vms = {new CVJVirtualMatrix(), null, new CVJVirtualMatrix(), new CVJVirtualMatrix()};
        vms[3].SetName("untouched");
        checkCode("matrix objects", BUFFER_UNDERFLOW, CVDiscoverJPI.CVGetVMs(zone, vms));
        check("matrix 1 filled", vms[0].GetNumber() == 1 && "house".equals(vms[0].GetName())
              && "House matrix".equals(vms[0].GetDescription()));
        check("matrix 3 filled: 1 source, 1 destination, no presets", vms[2].GetNumber() == 3
              && vms[2].GetNumSources() == 1 && vms[2].GetNumDestinations() == 1 && vms[2].GetNumPresets() == 0);
        check("the object past the matrices is untouched", "untouched".equals(vms[3].GetName()) && vms[3].GetNumber() == 0);
        // A setter that throws: its exception reaches the caller at once, no later element is filled, and the
        // next call works (the JVM's JNI checks report any call made while the exception was pending).
        CVJVirtualMatrix[] refusing = {new RefusingMatrix(), new CVJVirtualMatrix()};
        String thrown = null;
        try {
            CVDiscoverJPI.CVGetVMs(zone, refusing);
        } catch (IllegalStateException e) {
            thrown = e.getMessage();
        }
        check("a setter's exception reaches the caller (got " + thrown + ")", "refused".equals(thrown));
        check("filling stops at that setter", refusing[0].GetNumber() == 1 && refusing[1].GetName() == null);
        CVJVirtualMatrix hall = new CVJVirtualMatrix();
        checkCode("single matrix 2", SUCCESS, CVDiscoverJPI.CVGetSingleVM(zone, 2, hall));
        check("matrix 2: 3 sources, 1 destination, 2 presets", "auditorium".equals(hall.GetName())
              && hall.GetNumSources() == 3 && hall.GetNumDestinations() == 1 && hall.GetNumPresets() == 2);
        CVJVirtualMatrix none = new CVJVirtualMatrix();
        checkCode("an unknown matrix", 0xFD070001, CVDiscoverJPI.CVGetSingleVM(zone, 9, none));
        check("an unknown matrix fills nothing", none.GetName() == null);

        // A matrix without presets: its preset count is 0 and its preset list is empty.
        CVJVirtualMatrix spare = new CVJVirtualMatrix();
        spare.SetNumPresets(-1);
        checkCode("single matrix 3", SUCCESS, CVDiscoverJPI.CVGetSingleVM(zone, 3, spare));
        check("matrix 3 has 0 presets (got " + spare.GetNumPresets() + ")", spare.GetNumPresets() == 0);
        CVJLocalPreset[] noObjects = {new CVJLocalPreset()};
        noObjects[0].SetNumberSwitches(-1);
        checkCode("preset objects of matrix 3", SUCCESS, CVDiscoverJPI.CVGetLPs(zone, 3, noObjects));
        check("no preset object filled", noObjects[0].GetNumberSwitches() == -1 && noObjects[0].GetName() == null);

        // Presets of matrix 2.
        CVJLocalPreset[] presets = {new CVJLocalPreset(), new CVJLocalPreset()};
        checkCode("preset objects", SUCCESS, CVDiscoverJPI.CVGetLPs(zone, 2, presets));
        check("show: 2 switches, dark: 1", "show".equals(presets[0].GetName()) && presets[0].GetNumberSwitches() == 2
              && "Dark".equals(presets[1].GetDescription()) && presets[1].GetNumber() == 1
              && presets[1].GetNumberSwitches() == 1);
        String[] lpNames = new String[2];
        checkCode("preset names", SUCCESS, CVDiscoverJPI.CVGetLPNames(zone, 2, lpNames));
        String[] lpDescriptions = new String[2];
        checkCode("preset descriptions", SUCCESS, CVDiscoverJPI.CVGetLPDescriptions(zone, 2, lpDescriptions));
        check("preset texts " + Arrays.toString(lpNames) + Arrays.toString(lpDescriptions),
              Arrays.equals(lpNames, new String[] {"show", "dark"})
                  && Arrays.equals(lpDescriptions, new String[] {"Show", "Dark"}));
        int[] size = {-1};
        checkCode("switch size of dark", SUCCESS, CVDiscoverJPI.CVGetLPSwitchSize(zone, 2, 1, size));
        check("dark has one switch (got " + size[0] + ")", size[0] == 1);
        checkCode("switch size into an empty array", BAD_VALUE, CVDiscoverJPI.CVGetLPSwitchSize(zone, 2, 1, new int[0]));
        CVJLocalPreset show = new CVJLocalPreset();
        checkCode("single preset", SUCCESS, CVDiscoverJPI.CVGetSingleLP(zone, 2, 0, show));
        check("single preset show", "show".equals(show.GetName()) && show.GetNumberSwitches() == 2);

        // Contents of show (sources 1 and 2 to destination 1, counted from 0 here): the shorter array is the room.
        int[] ins = {-7, -7, -7, -7};
        int[] outs = {-7, -7, -7};
        checkCode("contents of show", SUCCESS, CVDiscoverJPI.CVGetSingleLPContents(zone, 2, 0, ins, outs));
        check("show: 0->0 and 1->0, the rest untouched (got " + Arrays.toString(ins) + Arrays.toString(outs) + ")",
              Arrays.equals(ins, new int[] {0, 1, -7, -7}) && Arrays.equals(outs, new int[] {0, 0, -7}));
        int[] wideIns = {-7, -7, -7};
        int[] oneOut = {-7};
        checkCode("two switches, room for one", BUFFER_OVERFLOW,
                  CVDiscoverJPI.CVGetSingleLPContents(zone, 2, 0, wideIns, oneOut));
        check("one pair written (got " + Arrays.toString(wideIns) + Arrays.toString(oneOut) + ")",
              Arrays.equals(wideIns, new int[] {0, -7, -7}) && oneOut[0] == 0);
        checkCode("contents into empty arrays", BAD_VALUE,
                  CVDiscoverJPI.CVGetSingleLPContents(zone, 2, 0, new int[0], new int[2]));

        // Channels: both directions of matrix 2 are three sources, then the destination.
        CVJChannel[] channels = {new CVJChannel(), new CVJChannel(), new CVJChannel(), new CVJChannel()};
        checkCode("channels of both directions", SUCCESS, CVDiscoverJPI.CVGetVCs(zone, 2, 2, channels));
        check("source 2, then destination 0 named hall", channels[2].GetChannelNumber() == 2
              && channels[2].GetChannelType() == 0 && channels[3].GetChannelNumber() == 0
              && channels[3].GetChannelType() == 1 && "hall".equals(channels[3].GetName()));
        String[] vcNames = new String[1];
        checkCode("destination names", SUCCESS, CVDiscoverJPI.CVGetVCNames(zone, 2, 1, vcNames));
        String[] vcDescriptions = new String[1];
        checkCode("destination descriptions", SUCCESS, CVDiscoverJPI.CVGetVCDescriptions(zone, 2, 1, vcDescriptions));
        check("destination texts", "hall".equals(vcNames[0]) && "Hall".equals(vcDescriptions[0]));
        CVJChannel third = new CVJChannel();
        checkCode("source 2 of matrix 2", SUCCESS, CVDiscoverJPI.CVGetSingleVC(zone, 2, 2, third, 0));
        check("source 2 filled", third.GetChannelNumber() == 2 && third.GetName() != null);
        CVJChannel beyond = new CVJChannel();
        beyond.SetChannelNumber(-1);
        checkCode("source 3 of three is past the count", INVALID_VC, CVDiscoverJPI.CVGetSingleVC(zone, 2, 3, beyond, 0));
        checkCode("destination 1 of one is past the count", INVALID_VC,
                  CVDiscoverJPI.CVGetSingleVC(zone, 2, 1, beyond, 1));
        check("a channel past the count fills nothing", beyond.GetChannelNumber() == -1 && beyond.GetName() == null);
        checkCode("a null channel object", BAD_VALUE, CVDiscoverJPI.CVGetSingleVC(zone, 2, 0, null, 0));

        // Name space: the text of destination 2 (key 2) into element 0.
        String[] element = {"x", "y"};
        checkCode("name-space element", SUCCESS, CVDiscoverJPI.CVGetNamespaceElement(zone, 0, 1, 2, 0, element));
        check("name-space text hall (got " + element[0] + ")", "hall".equals(element[0]) && "y".equals(element[1]));
        checkCode("name-space element into an empty array", BAD_VALUE,
                  CVDiscoverJPI.CVGetNamespaceElement(zone, 0, 1, 2, 0, new String[0]));
        checkCode("file zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));

        // Bytes above 0x7F in matrix and preset texts reach Java as Latin-1 characters.
        CVJZone latin1 = fileZone("java/latin1_matrix.vorm");
        CVJVirtualMatrix[] stage = {new CVJVirtualMatrix()};
        CVDiscoverJPI.CVGetVMs(latin1, stage);
        String[] stageDescription = new String[1];
        CVDiscoverJPI.CVGetVMDescriptions(latin1, stageDescription);
        CVJLocalPreset preset = new CVJLocalPreset();
        CVDiscoverJPI.CVGetSingleLP(latin1, 1, 0, preset);
        check("Latin-1 matrix and preset texts (got " + stage[0].GetDescription() + ", " + stageDescription[0] + ", "
              + preset.GetDescription() + ")",
              "B\u00fchne".equals(stage[0].GetDescription()) && "B\u00fchne".equals(stageDescription[0])
                  && "Pr\u00e9set".equals(preset.GetDescription()));
        checkCode("a file zone refuses the publish service", UNSUPPORTED,
                  CVPublishJPI.CVPublishInfo(latin1, NODE, 1, new char[8]));
        checkCode("Latin-1 zone closes", SUCCESS, CVInitJPI.CVCommDestroy(latin1));
    }

    // ------------------------------------------------------------ int arrays past the count a call wrote

    /** One call that writes into an int array. */
    private interface ArrayCall { CVJReturnType call(CVJZone zone, int[] array); }

    /**
     * Rows: a call, the array as the client fills it, the code and the array afterwards. As in C, an element the
     * call did not write keeps what the client put there (-1 here; a 0 or 65535 in its place would read as a
     * value).
     */
    private static void arraysPastTheCount() {
        CVJZone matrices = fileZone("zones/three_matrices.vorm");
        CVJZone nodes = fileZone("java/four_nodes.vorm");
        final Object[][] rows = {
            {"matrix numbers, three into four", matrices, (ArrayCall) CVDiscoverJPI::CVGetVMNumbers,
             new int[] {-1, -1, -1, -1}, BUFFER_UNDERFLOW, new int[] {1, 2, 3, -1}},
            {"preset numbers of matrix 2, two into three", matrices,
             (ArrayCall) (z, a) -> CVDiscoverJPI.CVGetLPNumbers(z, 2, a),
             new int[] {-1, -1, -1}, BUFFER_UNDERFLOW, new int[] {0, 1, -1}},
            {"preset numbers of matrix 3, which has none", matrices,
             (ArrayCall) (z, a) -> CVDiscoverJPI.CVGetLPNumbers(z, 3, a), new int[] {-1, -1}, SUCCESS,
             new int[] {-1, -1}},
            {"node addresses, four into six", nodes,
             (ArrayCall) (z, a) -> CVDiscoverJPI.CVGetNodeAddresses(z, EVERY_NODE, a), new int[] {-1, -1, -1, -1, -1, -1},
             BUFFER_UNDERFLOW, new int[] {0x00100000, 0x00100001, 0x00100002, 0x00100003, -1, -1}},
            {"slot IDs, refused by a file zone", nodes,
             (ArrayCall) (z, a) -> CVDiscoverJPI.CVGetSlotIDs(z, 0x00100000, 0, a), new int[] {-1, -1, -1},
             UNSUPPORTED, new int[] {-1, -1, -1}},
            {"dumped statuses, refused by a file zone", matrices,
             (ArrayCall) (z, a) -> CVControlJPI.CVRequestDumpStatus(z, 2, a), new int[] {-1, -1}, UNSUPPORTED,
             new int[] {-1, -1}},
            {"statuses of two outputs, refused by a file zone", matrices,
             (ArrayCall) (z, a) -> CVControlJPI.CVRequestMultiStatus(z, 2, new int[] {0, 1}, a), new int[] {-1, -1},
             UNSUPPORTED, new int[] {-1, -1}},
            {"dumped gains, refused by a file zone", matrices,
             (ArrayCall) (z, a) -> CVControlJPI.CVRequestDumpGain(z, 2, 0, a), new int[] {-1, -1}, UNSUPPORTED,
             new int[] {-1, -1}},
        };
        for (Object[] row : rows) {
            final int[] array = (int[]) row[3];
            checkCode((String) row[0], (Integer) row[4], ((ArrayCall) row[2]).call((CVJZone) row[1], array));
            check(row[0] + ": " + Arrays.toString((int[]) row[5]) + " (got " + Arrays.toString(array) + ")",
                  Arrays.equals(array, (int[]) row[5]));
        }
        checkCode("matrix zone closes", SUCCESS, CVInitJPI.CVCommDestroy(matrices));
        checkCode("node zone closes", SUCCESS, CVInitJPI.CVCommDestroy(nodes));
    }

    // ------------------------------------------------------------ the simulated node on COM7

    private static void serialNode() throws Exception {
        CVJZone zone = new CVJZone(serial(), null, null);
        checkCode("serial zone opens", SUCCESS, CVInitJPI.CVZoneInit(zone));
        checkCode("signal-processing set", SUCCESS,
                  CVControlJPI.CVSetSignalProcessingParameterRequest(zone, NODE, 1, 0x0203, 0x0405, 0x0607, 1, 2,
                                                                     new int[] {0x12, 0xAB}));
        check("the node received the set with its value",
              journalCount("\"paramID\":1543,\"width\":1,\"count\":2,\"value\":\"12ab\"") == 1);
        int[] back = {-1, -1, 77};
        checkCode("signal-processing get", SUCCESS,
                  CVControlJPI.CVGetSignalProcessingParameterRequest(zone, NODE, 1, 0x0203, 0x0405, 0x0607, 1, 2, back));
        check("get gives 0x12, 0xAB and leaves the rest (got " + Arrays.toString(back) + ")",
              back[0] == 0x12 && back[1] == 0xAB && back[2] == 77);
        checkCode("a value array shorter than width x count is refused", BAD_VALUE,
                  CVControlJPI.CVGetSignalProcessingParameterRequest(zone, NODE, 1, 1, 2, 3, 2, 2, new int[3]));
        checkCode("ping", SUCCESS, CVDiscoverJPI.CVPingNode(zone, NODE));

        // Switching on matrix 2, read back; result arrays are never written past their length.
        checkCode("switch 3 -> 5 on matrix 2", SUCCESS, CVControlJPI.CVExecuteSwitch(zone, 2, 3, 5));
        check("the node logged the switch",
              journalCount("\"name\":\"switch\",\"data\":\"0001000100030005\",\"sources\":[3],\"destinations\":[5]") == 1);
        int[] status = {-1};
        checkCode("status of output 5", SUCCESS, CVControlJPI.CVRequestStatus(zone, 2, 5, status));
        check("output 5 carries source 3 (got " + status[0] + ")", status[0] == 3);
        // A result array with no room is refused as C refuses a null pointer, and nothing is sent.
        final Object[][] noRoom = {
            {"status", (ArrayCall) (z, a) -> CVControlJPI.CVRequestStatus(z, 2, 5, a), "\"name\":\"status\""},
            {"gain", (ArrayCall) (z, a) -> CVControlJPI.CVRequestGainSetting(z, 2, 1, 0, a), "\"name\":\"get-gain\""},
            {"statuses of outputs 5 and 9",
             (ArrayCall) (z, a) -> CVControlJPI.CVRequestMultiStatus(z, 2, new int[] {5, 9}, a), "\"name\":\"status\""},
        };
        for (Object[] row : noRoom) {
            for (int[] array : new int[][] {null, new int[0]}) {
                final String what = row[0] + (array == null ? " into a null array" : " into an empty array");
                final long before = journalCount((String) row[2]);
                checkCode(what + " is refused", BAD_VALUE, ((ArrayCall) row[1]).call(zone, array));
                check(what + ": nothing reached the node", journalCount((String) row[2]) == before);
            }
        }
        int[] one = {-1};
        final long statusesBefore = journalCount("\"name\":\"status\"");
        checkCode("two statuses into one element are refused", BAD_VALUE,
                  CVControlJPI.CVRequestMultiStatus(zone, 2, new int[] {5, 9}, one));
        check("the element stays the client's (got " + one[0] + ")", one[0] == -1);
        check("two statuses into one element: nothing reached the node",
              journalCount("\"name\":\"status\"") == statusesBefore);
        int[] many = new int[300];
        long gainsBefore = journalCount("gain");
        checkCode("gain for 300 channels is refused", BAD_VALUE, CVControlJPI.CVExecuteSetGain(zone, 1, many, 0, 10));
        check("nothing about gain reached the node", journalCount("gain") == gainsBefore);
        checkCode("switch pairs of different lengths are refused", BAD_VALUE,
                  CVControlJPI.CVExecuteOneToOne(zone, 2, new int[] {1, 2}, new int[] {3}));
        checkCode("fragmentation on", SUCCESS, CVConfigJPI.CVEnableFragmentation(zone, NODE, true));
        CVJNode node = new CVJNode();
        CVJReturnType single = CVDiscoverJPI.CVGetSingleNode(zone, NODE, node);
        check("single node filled (" + single + ")", single != null && node.GetKynetID() == NODE
              && (single.IsSuccess() || single.GetReturnCode() == INVALID_DESCRIPTION));
        int[] ids = new int[8];
        Arrays.fill(ids, -5);
        CVDiscoverJPI.CVGetSlotIDs(zone, NODE, 0, ids);
        check("slot IDs stay within the array", ids.length == 8);

        // The publish service of the node.
        char[] info = new char[32];
        Arrays.fill(info, 'x');
        CVJReturnType published = CVPublishJPI.CVPublishInfo(zone, NODE, 1, info);
        check("published information (" + published + ", " + text(info) + ")",
              published != null && published.GetReturnCode() == BUFFER_UNDERFLOW
                  && "SimNode publish".equals(text(info)));
        char[] diagnostic = new char[16];
        checkCode("published diagnostic, shorter than its room", BUFFER_UNDERFLOW, CVPublishJPI.CVPublishDiagnostic(zone, NODE, 7, 2, diagnostic));
        check("diagnostic text diag (got " + text(diagnostic) + ")", "diag".equals(text(diagnostic)));
        checkCode("publish into an empty text", BAD_VALUE, CVPublishJPI.CVPublishInfo(zone, NODE, 1, new char[0]));

        int[] resource = {-1};
        int[] lease = {0x7FFF0064};
        checkCode("resource ID", SUCCESS, CVPublishJPI.CVGetResourceID(zone, NODE, resource, lease, 0));
        check("resource ID 0x00A1B2C3, lease 100 in the low bits (got " + Integer.toHexString(resource[0]) + ", "
              + Integer.toHexString(lease[0]) + ")", resource[0] == 0x00A1B2C3 && lease[0] == 0x7FFF0064);
        checkCode("lease refresh", SUCCESS, CVPublishJPI.CVRefreshResourceID(zone, NODE, 0x00A1B2C3, lease));
        checkCode("release", SUCCESS, CVPublishJPI.CVReleaseResourceID(zone, NODE, 0x00A1B2C3));
        int[] verbosity = {0x1200 | 3};
        int[] interval = {1000};
        checkCode("publish ID registered", SUCCESS,
                  CVPublishJPI.CVRegisterPublishID(zone, NODE, 0x01020304, 5, verbosity, interval));
        check("verbosity 3 in the low byte, interval 1000 (got " + Integer.toHexString(verbosity[0]) + ", "
              + interval[0] + ")", verbosity[0] == (0x1200 | 3) && interval[0] == 1000);
        check("the node received get, refresh, release and register once each",
              journalCount("\"get-rid\"") == 1 && journalCount("\"refresh-rid\"") == 1
                  && journalCount("\"release-rid\"") == 1 && journalCount("\"register-publish-id\"") == 1);
        // Arrays that must carry a value: refused, and nothing reaches the node.
        checkCode("resource ID into an empty id array", BAD_VALUE,
                  CVPublishJPI.CVGetResourceID(zone, NODE, new int[0], new int[] {100}, 0));
        checkCode("resource ID with an empty lease array", BAD_VALUE,
                  CVPublishJPI.CVGetResourceID(zone, NODE, new int[1], null, 0));
        checkCode("refresh with an empty lease array", BAD_VALUE,
                  CVPublishJPI.CVRefreshResourceID(zone, NODE, 1, new int[0]));
        checkCode("register with an empty verbosity array", BAD_VALUE,
                  CVPublishJPI.CVRegisterPublishID(zone, NODE, 1, 5, new int[0], new int[1]));
        check("no request for the refused calls", journalCount("\"get-rid\"") == 1
              && journalCount("\"refresh-rid\"") == 1 && journalCount("\"register-publish-id\"") == 1);
        // A diagnostic text with a byte above 0x7F: id 7, level 2, part 1 of 1, "B\u00fchne".
        nodeControl("coreanswer 23 0 11 000702010142FC686E6500");
        char[] latin1 = new char[12];
        checkCode("Latin-1 diagnostic", BUFFER_UNDERFLOW, CVPublishJPI.CVPublishDiagnostic(zone, NODE, 7, 2, latin1));
        check("Latin-1 diagnostic text (got " + text(latin1) + ")", "B\u00fchne".equals(text(latin1)));

        CVJZone other = new CVJZone(zone.GetZoneID());
        checkCode("CVCommInit with a zone id is refused", UNKNOWN_ZONE, CVInitJPI.CVCommInit(serial(), other));
        checkCode("serial zone closes", SUCCESS, CVInitJPI.CVCommDestroy(zone));

        // Zone id 0: the default zone that CVCommInit opens.
        CVJZone defaultZone = new CVJZone(0);
        checkCode("CVCommInit opens the default zone", SUCCESS, CVInitJPI.CVCommInit(serial(), defaultZone));
        checkCode("zone id 0 reaches the default zone", SUCCESS, CVDiscoverJPI.CVPingNode(defaultZone, NODE));
        checkCode("the default zone closes", SUCCESS, CVInitJPI.CVCommDestroy(defaultZone));
    }

    public static void main(String[] args) {
        testdata = Path.of(args[0]);
        journal = Path.of(args[1]);
        try {
            libraryInformation();
            fileZones();
            modelQueries();
            arraysPastTheCount();
            serialNode();
        } catch (Throwable t) {
            unexpected(t);
        }
        System.exit(summary() ? 0 : 1);
    }
}
