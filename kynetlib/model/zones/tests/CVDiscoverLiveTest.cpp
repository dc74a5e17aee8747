// Discovery of a live system, simulated behind the zones' back-ends: the
// system cache, the device query and the per-call discovery object.
#include "FakeSystem.h"
#include "model/zones/CVDiscover.h"
#include "model/zones/CVSystemCache.h"
#include "model/zones/NodeIdentity.h"
#include "model/zones/ZoneRegistry.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

using namespace ky;
using namespace ky::test;

namespace {

// Each test gets its own fakes member, whose constructor resets the registry before SetUp creates
// the two zones in it. The zones differ in their settings and in the last CreateZone argument:
// with true the link stays open after a CVDiscover ends, with false it is closed again.
class LiveZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillSmallSystem(fakes.system);
        kept = ZoneRegistry::Instance().CreateZone(DriverSettings(1, 1), "sp1", true);
        plain = ZoneRegistry::Instance().CreateZone(DriverSettings(6, 0), "UDP2", false);
    }
    FakeBackEnds fakes;
    uint32_t kept = 0, plain = 0;
};

} // namespace

TEST_F(LiveZone, SystemCacheAsksOnceAndAnswersByClass)
{
    // The cache belongs to the zone, so all the counts below are taken over the life of one cache
    // object. No CVDiscover is needed to use it.
    CVSystemCache& cache = *ZoneRegistry::Instance().FindZone(&kept)->GetSystemCache();
    std::vector<uint32_t> out;
    EXPECT_EQ(cache.GetAddresses(out, 8), rc::Success);  // a type without devices: placeholder only
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(fakes.system.Count("query"), 1);
    EXPECT_EQ(cache.GetAddresses(out, 0), rc::Success);
    // Type 0 matches that product type alone: 0x300 is an enclosure too, but its type is 2 and it
    // stays out.
    EXPECT_EQ(out, std::vector<uint32_t>{0x100});
    out.clear();
    EXPECT_EQ(cache.GetAddresses(out, 20), rc::Success);  // accessories, controllers, enclosures
    // The order is by class first and by address within a class: 0x700 is type 14, 0x500 is type
    // 10, then come the enclosures 0x100 and 0x300. A caller must not expect one ascending list.
    EXPECT_EQ(out, (std::vector<uint32_t>{0x700, 0x500, 0x100, 0x300}));
    // Still one query after three lookups, the first of which found nothing, so an empty answer
    // does not make the cache ask again.
    EXPECT_EQ(fakes.system.Count("query"), 1);

    std::vector<uint16_t> vms;
    EXPECT_EQ(cache.GetVMNumbers(vms), rc::Success);
    // 0x100 reports VMs 1 and 2 and 0x300 reports VM 1 again; the duplicate is merged.
    EXPECT_EQ(vms, (std::vector<uint16_t>{1, 2}));
    out.clear();
    EXPECT_EQ(cache.GetEnclosuresOfVM(1, out), rc::Success);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x100, 0x300}));
    EXPECT_EQ(cache.GetEnclosuresOfVM(7, out), rc::InvalidVMNumber);
    EXPECT_TRUE(cache.HasNode(0x500));
    EXPECT_FALSE(cache.HasNode(0));
    // One heartbeat for each of the two enclosures, although three calls used the VM table. The
    // controller and the accessory are not asked.
    EXPECT_EQ(fakes.system.Count("heartbeat"), 2);
}

TEST(SystemCache, SeededSilentAndEmptySystems)
{
    FakeBackEnds fakes;
    // The two lists are the enclosure addresses and the VM numbers. They make the tables complete
    // from the start, so lookups need no request.
    CVSystemCache seeded({0x300, 0x100}, {4});
    std::vector<uint32_t> out;
    EXPECT_EQ(seeded.GetAddresses(out, 19), rc::Success);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x300, 0x100}));
    // Starts at a value that is not the expected one, so that the 1 below must have been written
    // by the call.
    uint16_t index = 9;
    EXPECT_TRUE(seeded.GetEnclosureIndex(0x300, index));
    // 0x300 was seeded first and is listed first, yet its index is 1. That fits a zero-based place
    // in ascending address order, with 0x100 at 0, and not the seeding order.
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(seeded.GetEnclosureIndex(0x200, index));
    EXPECT_TRUE(seeded.HasVM(4));
    EXPECT_EQ(fakes.system.counts.size(), 0u);  // nothing sent

    CVSystemCache silentCache;
    fakes.system.silent = true;
    // The fake's time-out is not passed on here: a system in which nobody answers is reported as
    // having no nodes.
    EXPECT_EQ(silentCache.GetAddresses(out, 0), rc::NoNodesFound);
    EXPECT_FALSE(silentCache.HasVM(1));

    // Enclosures that report no VM: an empty list, not an endless loop.
    fakes.system.silent = false;
    // This fake was never filled, so 0x100 is the whole system: product type 0 makes it an
    // enclosure and its VM list is empty.
    fakes.system.nodes[0x100] = {0, {}, {}, {}, ""};
    CVSystemCache empty;
    std::vector<uint16_t> vms;
    EXPECT_EQ(empty.GetVMNumbers(vms), rc::Success);
    EXPECT_TRUE(vms.empty());

    // A failing heartbeat empties the VM table and its code is returned.
    FillSmallSystem(fakes.system);
    CVSystemCache failing;
    // FillSmallSystem has replaced the bare 0x100, so this call loads both tables before the
    // system goes silent.
    EXPECT_EQ(failing.GetVMNumbers(vms), rc::Success);
    fakes.system.silent = true;
    CVSystemCache second(failing);
    // The system is silent by now, so VM 2 can only come from the table copied out of the first
    // cache.
    EXPECT_TRUE(second.HasVM(2));  // a copy keeps both tables
}

TEST_F(LiveZone, DiscoveryOfTheSmallSystem)
{
    CVDiscover discover(&kept, 1);
    EXPECT_EQ(discover.GetActiveSession(), 1u);

    std::map<uint32_t, CVNode> nodes;
    EXPECT_EQ(discover.DiscoverNodes(nodes, 20, true), rc::Success);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_STREQ(nodes[0x100].name, "core");
    // The fake holds the bytes 1, 2, 3 and its query prints them as "1.2.3"; discovery hands out
    // two digits for each part.
    EXPECT_STREQ(nodes[0x100].version, "01.02.03");
    EXPECT_STREQ(nodes[0x100].description, "Main enclosure");
    // The product type in the node table and the one derived from the identity have to agree for
    // these nodes. For example, 0x500 has class 2, letter 'A' and qualifier 1, which NodeIdentity
    // maps to 10, the same value as in its query record.
    EXPECT_EQ(nodes[0x300].productType, 2u);
    EXPECT_EQ(nodes[0x500].productType, 10u);
    EXPECT_EQ(nodes[0x700].productType, 14u);

    std::vector<uint16_t> vms;
    EXPECT_EQ(discover.GetVMNumbers(vms), rc::Success);
    EXPECT_EQ(vms, (std::vector<uint16_t>{1, 2}));
    CVVirtualMatrix vm;
    uint32_t owner = 0;
    EXPECT_EQ(discover.GetVMDefinition(1, vm, owner, 300), rc::Success);
    EXPECT_EQ(owner, 0x100u);
    EXPECT_EQ(vm.sources, 4);
    // The fake's matrix answer sets sources, destinations, owner and name but no preset count. The
    // 2 stands for presets 0 and 4 in the table of VM 1.
    EXPECT_EQ(vm.localPresets, 2);
    EXPECT_STREQ(vm.description, "House matrix");

    CVVirtualChannel channel;
    // A channel without a description is a partial result: the call returns an error code, yet the
    // name is filled in and the description gets a placeholder text. Callers can still use the
    // name.
    EXPECT_EQ(discover.GetVC(1, 0, 0, channel, 0x100), rc::InvalidDescription);
    EXPECT_STREQ(channel.name, "Camera");
    EXPECT_STREQ(channel.description, "<unavailable>");
    // Only the third argument differs from the call above, and 2 is refused there where 0 was
    // accepted.
    EXPECT_EQ(discover.GetVC(1, 0, 2, channel, 0x100), rc::BadValue);

    uint16_t numbers[1] = {};
    // On input count is the room in the array, on output the number of entries written. VM 1 has
    // two presets, so room for one gives an overflow with count still 1. The back-end's
    // PacketOverflow reaches the caller as BufferOverflow.
    uint16_t count = 1;
    EXPECT_EQ(discover.GetLPNumbers(1, numbers, count), rc::BufferOverflow);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(numbers[0], 0);

    CVLocalPreset preset;
    EXPECT_EQ(discover.GetSingleLP(1, 0, preset), rc::Success);
    // Preset 0 holds six words, which are three input and output pairs.
    EXPECT_EQ(preset.switchCount, 3);
    EXPECT_STREQ(preset.name, "all off");
    // Preset numbers may have gaps: VM 1 has 0 and 4, so 3 is unknown. The fake returns one and
    // the same code for a missing preset and a missing VM, but the caller gets two different ones.
    EXPECT_EQ(discover.GetSingleLP(1, 3, preset), rc::InvalidLPNumber);
    EXPECT_EQ(discover.GetSingleLP(9, 0, preset), rc::InvalidVMNumber);

    uint16_t pairs[8] = {};
    // Counted in pairs, not words: 4 pairs fill the 8 elements. Preset 4 has one pair, so count
    // comes back as 1.
    count = 4;
    EXPECT_EQ(discover.GetSingleLPContents(1, 4, count, pairs), rc::Success);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(pairs[0], 1);

    std::vector<uint32_t> aspis;
    // The 2 asks for both directions and the 3 picks the channel with a table entry of 7. The fake
    // adds 100 for direction 1, so the last value is 1 << 29 plus 1 << 19 plus 107, or 537395307.
    // The fake ends its answer with BufferUnderflow, which must count as a normal end here.
    EXPECT_EQ(discover.GetPhysicalChannels(1, 2, 3, aspis), rc::Success);
    // Per direction, per enclosure of the VM: direction << 29 | index << 19 | entry.
    EXPECT_EQ(aspis, (std::vector<uint32_t>{0u << 29 | 0u << 19 | 7, 0u << 29 | 1u << 19 | 7,
                                            1u << 29 | 0u << 19 | 107, 1u << 29 | 1u << 19 | 107}));

    std::vector<uint16_t> slots;
    EXPECT_EQ(discover.GetIOSlotIDs(0x100, slots), rc::Success);
    EXPECT_EQ(slots, (std::vector<uint16_t>{0xA0, 0xB1}));
    // The address has to be checked before the request is sent: the fake looks it up with at(),
    // which would throw for an unknown node.
    EXPECT_EQ(discover.GetIOSlotIDs(0x999, slots), rc::InvalidNodeAddress);
}

TEST_F(LiveZone, NodeFallsBackToTheDeviceQuery)
{
    CVDiscover discover(&kept, 1);
    // Not answering its identity request, yet found by the query.
    fakes.system.nodes[0x900] = {15, {}, {}, {}, "Status"};
    CVNode node;
    // Keeps a table that includes 0x900, so the node can be taken away for the first lookup and
    // put back for the second.
    auto answers = fakes.system.nodes;
    fakes.system.nodes.erase(0x900);
    // With 0x900 gone, neither the identity request nor the query knows it, and the time-out turns
    // into an invalid address.
    EXPECT_EQ(discover.GetSingleNode(0x900, node, false), rc::InvalidNodeAddress);
    fakes.system.nodes = answers;
    // The identity request fails when the node does not answer it; the query finds it.
    class NoIdentity : public FakeSystem {
    public:
        uint32_t DeviceInfo(uint32_t, uint32_t, DeviceIdentity&) override { return rc::Timeout; }
    } noIdentity;
    noIdentity.nodes = answers;
    // The back-ends are swapped under a living CVDiscover, whose next call must already use the
    // new one. The link owner stays the same, so the open link is not affected.
    ZoneRegistry::Instance().SetBackEnds(&fakes.link, &noIdentity);
    EXPECT_EQ(discover.GetSingleNode(0x900, node, true), rc::Success);
    EXPECT_EQ(node.productType, 15u);
    EXPECT_STREQ(node.description, "Status");
    // The query record carries "0.0.0" for this node, and the fallback brings it into the same
    // two-digit form as an identity answer.
    EXPECT_STREQ(node.version, "00.00.00");
}

TEST_F(LiveZone, LinksOpenOncePerKeptZoneAndCloseOnSwitch)
{
    { CVDiscover a(&kept, 1); }
    { CVDiscover b(&kept, 1); }
    // Both objects above have ended, yet the second found the link of the first still open and did
    // not open it again.
    EXPECT_EQ(fakes.link.opens, 1);
    EXPECT_TRUE(fakes.link.open);
    EXPECT_TRUE(fakes.link.linkSession);

    { CVDiscover c(&plain, 1); EXPECT_EQ(fakes.link.lastType, 6u); }
    EXPECT_EQ(fakes.link.closes, 2);  // the kept link for the switch, the plain one after its call
    EXPECT_FALSE(fakes.link.open);

    // The kept link was closed by the switch to the other zone, so the next CVDiscover on it must
    // open again and meets this failure.
    fakes.link.openResult = rc::SerialPortUnavailable;
    try {
        CVDiscover d(&kept, 1);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to Open Comm Link");
    }
    // After a failed open no zone may remain active, or a later object could take the link for
    // open.
    EXPECT_EQ(ZoneRegistry::Instance().GetActiveZone(), nullptr);
}

TEST_F(LiveZone, SilentSystemNeverHangsAndParametersAreBounded)
{
    CVDiscover discover(&plain, 1);
    uint8_t value[66] = {};
    // Width 5 times count 13 is 65 bytes, which is still accepted; 6 times 11 is 66 and is refused
    // below. The array holds 66 bytes, so both calls stay inside it.
    EXPECT_EQ(discover.SetSignalProcessingParameterRequest(0x100, 0, 1, 2, 3, 5, 13, value), rc::Success);
    EXPECT_EQ(fakes.system.lastParameter.size(), 65u);
    EXPECT_EQ(discover.SetSignalProcessingParameterRequest(0x100, 0, 1, 2, 3, 6, 11, value), rc::BadValue);
    EXPECT_EQ(discover.GetSignalProcessingParameterRequest(0x100, 0, 1, 2, 3, 1, 4, value), rc::Success);
    EXPECT_EQ(value[3], 4);

    char longText[100];
    std::fill(std::begin(longText), std::end(longText), 'x');
    longText[99] = 0;
    EXPECT_EQ(discover.SetNamespaceElement(0x100, 0, 1, 0, longText), rc::Success);
    // 99 characters go in and 64 are sent: a long text is cut, not refused.
    EXPECT_EQ(fakes.system.lastText.size(), 64u);

    fakes.system.silent = true;
    std::fill(std::begin(value), std::end(value), 0xEE);
    EXPECT_EQ(discover.GetSignalProcessingParameterRequest(0x100, 0, 1, 2, 3, 1, 4, value), rc::Timeout);
    EXPECT_EQ(value[0], 0xEE);  // written only on success
    std::map<uint32_t, CVNode> nodes;
    EXPECT_EQ(discover.DiscoverNodes(nodes, 20, false), rc::NoNodesFound);
    std::vector<uint16_t> vms;
    // Unlike DiscoverNodes, this call treats a silent system as one without VMs and succeeds with
    // an empty list.
    EXPECT_EQ(discover.GetVMNumbers(vms), rc::Success);
    EXPECT_TRUE(vms.empty());
    CVVirtualMatrix vm;
    uint32_t owner = 0;
    EXPECT_EQ(discover.GetVMDefinition(1, vm, owner, 300), rc::Timeout);
    EXPECT_EQ(discover.PingNode(0x100), rc::Timeout);
}

TEST(NodeIdentity, ProductTypesAndVersions)
{
    struct Row {
        uint8_t cls, family, letter, qualifier;
        uint32_t expected;
    };
    // Neighbouring rows differ in few fields, to show where a value falls back. Combinations
    // without an entry of their own give 19 in class 1, 18 in class 2 and 17 in classes 3 and 4;
    // classes 0 and 5 give 20. For example, class 2 with letter 'A' gives 10 for qualifier 1 but
    // 18 for qualifier 5.
    const Row rows[] = {
        {0, 1, 'E', 0, 20},  {5, 1, 'E', 0, 20},  {1, 1, 0x40, 0, 0}, {1, 1, 'E', 0, 1},  {1, 1, 'L', 0, 24},
        {1, 2, 'E', 0, 19},  {1, 1, 'M', 0, 19},  {1, 1, 'F', 0, 19}, {2, 1, 'A', 1, 10}, {2, 1, 'A', 2, 8},
        {2, 1, 'A', 4, 9},   {2, 1, 'F', 3, 12},  {2, 1, 'F', 4, 13}, {2, 1, 'H', 2, 5},  {2, 1, 'H', 4, 6},
        {2, 1, 'A', 5, 18},  {2, 1, 'Z', 1, 18},  {2, 2, 'A', 1, 18}, {3, 1, 'C', 1, 15}, {3, 1, 'J', 1, 14},
        {3, 2, 'C', 1, 17},  {3, 1, 'C', 2, 17},  {4, 1, 'D', 1, 16}, {4, 1, 'D', 2, 17},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DeviceInfoToProductType(r.cls, r.family, r.letter, r.qualifier), r.expected)
            << int(r.cls) << " " << int(r.family) << " " << r.letter << " " << int(r.qualifier);
    EXPECT_EQ(FormatVersion(1, 2, 3), "01.02.03");
    // A part of 100 does not fit two digits, and then the whole text becomes unknown, not just
    // that part.
    EXPECT_EQ(FormatVersion(1, 100, 3), "unknown");
    EXPECT_EQ(FormatVersion(99, 0, 10), "99.00.10");
}

// The version text of a device-query record: only the text three bytes print
// as ("%u.%u.%u") is a version; anything else is "unknown" to discovery.
TEST(NodeIdentity, VersionTexts)
{
    const struct {
        const char* text;
        size_t size;  // of the field
        bool valid;
        uint8_t a, b, c;
    } rows[] = {
        {"1.2.3", 12, true, 1, 2, 3},
        {"0.0.0", 12, true, 0, 0, 0},
        {"255.255.255", 12, true, 255, 255, 255},
        {"255.255.255", 11, true, 255, 255, 255},  // a full field without its NUL
        {"1.2.3", 5, true, 1, 2, 3},
        {"256.1.1", 12, false, 0, 0, 0},
        {"1.2.3000", 12, false, 0, 0, 0},
        {"99999999999.1.1", 16, false, 0, 0, 0},
        {"-1.2.3", 12, false, 0, 0, 0},
        {"-0.1.2", 12, false, 0, 0, 0},
        {"+1.2.3", 12, false, 0, 0, 0},
        {" 1.2.3", 12, false, 0, 0, 0},
        {"1. 2.3", 12, false, 0, 0, 0},
        {"1.2.3 ", 12, false, 0, 0, 0},
        {"1.2.3x", 12, false, 0, 0, 0},
        {"1.2.3.4", 12, false, 0, 0, 0},
        {"01.2.3", 12, false, 0, 0, 0},
        {"1.2", 12, false, 0, 0, 0},
        {"1..3", 12, false, 0, 0, 0},
        {"1.2.", 12, false, 0, 0, 0},
        {"", 12, false, 0, 0, 0},
        {"unknown", 12, false, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Filled with 7 so that a valid "0.0.0" must really be written. For refused texts the
        // contents are not checked.
        uint8_t parts[3] = {7, 7, 7};
        EXPECT_EQ(ParseVersion(row.text, row.size, parts), row.valid);
        if (row.valid) {
            EXPECT_EQ(parts[0], row.a);
            EXPECT_EQ(parts[1], row.b);
            EXPECT_EQ(parts[2], row.c);
        }
    }
}

TEST_F(LiveZone, VMsPresetsAndNameTextsOfEveryMatrix)
{
    CVDiscover discover(&plain, 1);
    std::vector<uint16_t> vms;
    // ASSERT and not EXPECT, because the loop below would run over a wrong list.
    ASSERT_EQ(discover.GetVMNumbers(vms), rc::Success);
    ASSERT_EQ(vms, (std::vector<uint16_t>{1, 2}));
    for (uint16_t number : vms) {
        CVVirtualMatrix vm;
        uint32_t owner = 0;
        ASSERT_EQ(discover.GetVMDefinition(number, vm, owner, 300), rc::Success) << number;
        const SimVm& sim = fakes.system.vms.at(number);
        EXPECT_EQ(vm.sources, sim.sources);
        EXPECT_EQ(vm.destinations, sim.destinations);
        // VM 2 has no presets, so this also covers a count of zero.
        EXPECT_EQ(vm.localPresets, sim.presets.size());
        EXPECT_EQ(owner, sim.owner);
        EXPECT_EQ(std::string(vm.description), sim.description);
    }

    uint16_t numbers[4] = {};
    uint16_t count = 4;
    ASSERT_EQ(discover.GetLPNumbers(1, numbers, count), rc::Success);
    ASSERT_EQ(count, 2);
    // The second entry holds the preset number 4, not its position 1.
    EXPECT_EQ(numbers[1], 4);
    CVLocalPreset preset;
    EXPECT_EQ(discover.GetSingleLP(1, 4, preset), rc::Success);
    EXPECT_STREQ(preset.name, "evening");
    EXPECT_STREQ(preset.description, "Evening");
    EXPECT_EQ(preset.switchCount, 1);

    char text[64] = {};
    EXPECT_EQ(discover.GetNamespaceElement(0x300, 7, 0, 0, text, sizeof text), rc::Success);
    EXPECT_STREQ(text, "Edge rack");
    EXPECT_EQ(discover.GetNamespaceElement(0x100, 0, 1, 0, text, sizeof text), rc::Success);
    EXPECT_STREQ(text, "Camera");
    EXPECT_EQ(discover.SetNamespaceElement(0x100, 0, 1, 0, "Camera 2"), rc::Success);
    // The fake only records a text that is set; its tables keep "Camera".
    EXPECT_EQ(fakes.system.lastText, "Camera 2");
    EXPECT_EQ(discover.ClearAllNamespaceRequest(0x100), rc::Success);
    EXPECT_EQ(fakes.system.Count("clearnamespace"), 1);
}
