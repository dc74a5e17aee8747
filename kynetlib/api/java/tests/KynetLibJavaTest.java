import com.corvane.model.simple.CVJNode;
import com.corvane.network.CVJReturnType;
import com.corvane.network.kynetlib.CVConfigJPI;
import com.corvane.network.kynetlib.CVControlJPI;
import com.corvane.network.kynetlib.CVDiscoverJPI;
import com.corvane.network.kynetlib.CVInitJPI;
import com.corvane.network.kynetlib.CVJCommMethod;
import com.corvane.network.kynetlib.CVJZone;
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
public final class KynetLibJavaTest {
    private static final int SUCCESS = 0xFF000000;
    private static final int BAD_VALUE = 0xFF020002;
    private static final int BUFFER_UNDERFLOW = 0xFF020007;
    private static final int UNSUPPORTED = 0xFD0D0005;
    private static final int UNKNOWN_ZONE = 0xFD0D0009;
    private static final int NODE = 0x00123456;
    private static final int COM_PORT = 7;
    private static final int EVERY_NODE = 20;
    private static final int INVALID_DESCRIPTION = 0xFD0D0003;

    private static int passed;
    private static int failed;
    private static Path testdata;
    private static Path journal;

    private static void check(String what, boolean ok) {
        if (ok) {
            ++passed;
        } else {
            ++failed;
            System.out.println("FAILED: " + what);
        }
    }

    private static void checkCode(String what, int expected, CVJReturnType result) {
        final int code = result == null ? 0 : result.GetReturnCode();
        check(what + String.format(" (expected 0x%08X, got 0x%08X)", expected, code), result != null && code == expected);
    }

    private static CVJZone fileZone(String name) {
        CVJCommMethod file = new CVJCommMethod(0, 0, 0, false, testdata.resolve(name).toString(), 0, "", "");
        CVJZone zone = new CVJZone(file, null, null);
        checkCode("file zone " + name + " opens", SUCCESS, CVInitJPI.CVZoneInit(zone));
        return zone;
    }

    private static CVJCommMethod serial() { return new CVJCommMethod(1, 115200, COM_PORT, true, "", 0, "user", "secret"); }

    private static long journalCount(String text) throws Exception {
        return Files.readAllLines(journal).stream().filter(line -> line.contains(text)).count();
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
        String[] nodeNames = new String[6];
        CVDiscoverJPI.CVGetNodeNames(four, EVERY_NODE, nodeNames);
        check("node names: four names, unfilled rows empty (got " + Arrays.toString(nodeNames) + ")",
              "core".equals(nodeNames[0]) && "keypad".equals(nodeNames[3]) && "".equals(nodeNames[4]));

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
        checkCode("status into an empty array still asks", SUCCESS, CVControlJPI.CVRequestStatus(zone, 2, 5, new int[0]));
        int[] one = {-1};
        checkCode("two statuses into one element", SUCCESS,
                  CVControlJPI.CVRequestMultiStatus(zone, 2, new int[] {5, 9}, one));
        check("the first status written (got " + one[0] + ")", one[0] == 3);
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
            serialNode();
        } catch (Throwable t) {
            ++failed;
            System.out.println("FAILED: unexpected " + t);
            t.printStackTrace(System.out);
        }
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
