// Discovery from a configuration file: the Vorm reader fills the discovery
// builder, and every query is answered from it.
#include "FakeSystem.h"
#include "model/zones/CVDiscover.h"
#include "model/zones/CVDiscoverBuilder.h"
#include "model/zones/ZoneRegistry.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace ky;
using namespace ky::test;

namespace {
const std::string kVorm = std::string(TINDREL_TESTDATA_DIR) + "/zones/small_system.vorm";

// Gives each test a zone made from the test file, with the path serving as its name too. The fakes
// are a member, so they are built before SetUp creates the zone.
class FileZone : public ::testing::Test {
protected:
    void SetUp() override { handle = ZoneRegistry::Instance().CreateZone(kVorm, kVorm); }
    FakeBackEnds fakes;
    uint32_t handle = 0;
};
} // namespace

TEST_F(FileZone, ModelOfTheFile)
{
    CVDiscover discover(&handle, 1);
    EXPECT_EQ(discover.GetActiveSession(), 0u);
    std::vector<uint16_t> vms;
    EXPECT_EQ(discover.GetVMNumbers(vms), rc::Success);
    EXPECT_EQ(vms, (std::vector<uint16_t>{1, 2}));

    CVVirtualMatrix vm;
    uint32_t owner = 0;
    EXPECT_EQ(discover.GetVMDefinition(1, vm, owner, 300), rc::Success);
    EXPECT_STREQ(vm.name, "house");
    EXPECT_STREQ(vm.description, "House matrix");
    EXPECT_EQ(vm.sources, 4);
    EXPECT_EQ(vm.destinations, 1);
    EXPECT_EQ(vm.localPresets, 1);
    // The file defines matrices 1 and 2 only, so 9 is refused.
    EXPECT_EQ(discover.GetVMDefinition(9, vm, owner, 300), rc::InvalidVMNumber);

    std::map<uint32_t, CVNode> nodes;
    EXPECT_EQ(discover.DiscoverNodes(nodes, 20, true), rc::Success);
    // Asserted before the lookups below, because operator[] would insert an empty node for a
    // missing address and hide the loss.
    ASSERT_EQ(nodes.size(), 2u);  // the keypad's kind is not recorded
    EXPECT_STREQ(nodes[0x00100000].name, "core");
    EXPECT_STREQ(nodes[0x00100000].version, "unknown");
    EXPECT_EQ(nodes[0x00100000].productType, 0u);
    EXPECT_EQ(nodes[0x00100001].productType, 2u);

    std::vector<uint16_t> slots;
    EXPECT_EQ(discover.GetIOSlotIDs(0x00100000, slots), rc::Success);
    // The position in the list is the slot number less one: slot 2 has no card and reads 0, which
    // keeps the third entry in its place.
    EXPECT_EQ(slots, (std::vector<uint16_t>{0xC4A0, 0, 0xC4B1}));
    EXPECT_EQ(discover.GetIOSlotIDs(0x00300000, slots), rc::InvalidNodeAddress);
    // Answered from the recorded nodes: a known address succeeds and an unknown one fails, with no
    // link involved.
    EXPECT_EQ(discover.PingNode(0x00100001), rc::Success);
    EXPECT_EQ(discover.PingNode(0x00999999), rc::InvalidNodeAddress);
}

// Runs the same queries under both numberings. With zeroBased 1 the first channel or preset is
// number 0, with zeroBased 0 it is number 1; matrix numbers stay 1 and 2 in both passes.
TEST_F(FileZone, ChannelsAndPresetsByNumbering)
{
    struct Row {
        uint8_t zeroBased;
        uint16_t firstNumber;
    };
    for (const Row row : {Row{1, 0}, Row{0, 1}}) {
        SCOPED_TRACE(int(row.zeroBased));
        CVDiscover discover(&handle, row.zeroBased);
        CVVirtualChannel channel;
        EXPECT_EQ(discover.GetVC(1, row.firstNumber, 0, channel, 0), rc::Success);
        EXPECT_EQ(channel.number, row.firstNumber);
        EXPECT_STREQ(channel.description, "Camera");
        // Asks for 7 in the first pass and 8 in the second, both past the last input.
        EXPECT_EQ(discover.GetVC(1, uint16_t(row.firstNumber + 7), 0, channel, 0), rc::InvalidVCNumber);

        uint16_t numbers[4] = {};
        // The count goes in as the room in the array and comes back as the number of presets, here
        // 4 in and 2 out.
        uint16_t count = 4;
        EXPECT_EQ(discover.GetLPNumbers(2, numbers, count), rc::Success);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(numbers[0], row.firstNumber);
        count = 1;
        EXPECT_EQ(discover.GetLPNumbers(2, numbers, count), rc::BufferOverflow);
        // On overflow the count still reports the 2 entries needed, so a caller can retry with
        // enough room.
        EXPECT_EQ(count, 2);

        CVLocalPreset preset;
        EXPECT_EQ(discover.GetSingleLP(1, row.firstNumber, preset), rc::Success);
        EXPECT_EQ(preset.number, row.firstNumber);
        EXPECT_EQ(preset.switchCount, 4);
        EXPECT_STREQ(preset.name, "all off");
        EXPECT_EQ(discover.GetSingleLP(1, uint16_t(row.firstNumber + 1), preset), rc::InvalidLPNumber);

        uint16_t pairs[16] = {};
        // Counted in pairs, not values: the 16 elements of the array hold 8 pairs.
        count = 8;
        EXPECT_EQ(discover.GetSingleLPContents(1, row.firstNumber, count, pairs), rc::Success);
        ASSERT_EQ(count, 4);
        // Ordered by input: output 4 disconnected, then 1 -> 1, 1 -> 2, input 3 disconnected.
        const uint16_t expected[] = {0xFFFF, 3, 0, 0, 0, 1, 2, 0xFFFF};
        // Each pair is input then output, with 0xFFFF for the disconnected side. The same values
        // are expected in both passes, so the pairs stay zero-based whatever the numbering: output
        // 4 is 3 and input 3 is 2.
        EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), pairs));
        count = 2;
        EXPECT_EQ(discover.GetSingleLPContents(1, row.firstNumber, count, pairs), rc::BufferOverflow);
        // Unlike GetLPNumbers, an overflow here leaves the count at the room given, 2, and not at
        // the 4 pairs needed.
        EXPECT_EQ(count, 2);

        char text[8] = {};
        // The arguments do not shift with the numbering: the same call names the first preset in
        // both passes. Its 7 characters and the terminator just fill the 8 bytes.
        EXPECT_EQ(discover.GetNamespaceElement(0, 2, 1, 0, text, sizeof text), rc::Success);
        EXPECT_STREQ(text, "all off");
        EXPECT_EQ(discover.GetNamespaceElement(0x00100000, 7, 0, 0, text, sizeof text), rc::Success);
        EXPECT_STREQ(text, "Main en");  // cut to the caller's room
        EXPECT_EQ(discover.GetNamespaceElement(0, 8, 1, 0, text, sizeof text), rc::UnsupportedOnCommLink);
    }
}

TEST_F(FileZone, LiveRequestsAreRefusedAndBadFilesThrow)
{
    {
        CVDiscover discover(&handle, 1);
        uint8_t value[4] = {};
        std::vector<uint32_t> aspis;
        EXPECT_EQ(discover.GetSignalProcessingParameterRequest(0x100, 0, 0, 0, 0, 1, 4, value),
                  rc::UnsupportedOnCommLink);
        EXPECT_EQ(discover.GetPhysicalChannels(1, 0, 0, aspis), rc::UnsupportedOnCommLink);
        EXPECT_EQ(discover.DefineGlobalPreset(1), rc::UnsupportedOnCommLink);
        EXPECT_EQ(discover.ClearAllNamespaceRequest(0x100), rc::UnsupportedOnCommLink);
    }
    // Making a zone for a missing file succeeds; the failure shows only when a CVDiscover is
    // constructed over it.
    const uint32_t missing = ZoneRegistry::Instance().CreateZone("/no/such.vorm", "/no/such.vorm");
    try {
        CVDiscover discover(&missing, 1);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to open file /no/such.vorm");
    }
    // Handles count up from 0x1000, so this one would be reached only after 26487 other zones.
    const uint32_t unknown = 0x7777;
    EXPECT_THROW(CVDiscover(&unknown, 1), std::runtime_error);
    // Neither the queries, the refusals nor the failed constructions above opened a link.
    EXPECT_EQ(fakes.link.opens, 0);
}

// The zone keeps the model of its file and reads the file again only when
// its size or modification time changed: a file rewritten behind the zone's
// back with the same size and time still answers from the model; a change
// of either is read; a file that went away is no model any more.
TEST_F(FileZone, ReadsTheFileAgainOnlyWhenItChanged)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time from sharing the file.
    const fs::path path = fs::temp_directory_path() / ("zone_file_" + std::to_string(::getpid()) + ".vorm");
    std::ifstream in(kVorm, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Each version starts from the original text, so changes do not add up. The text in from must
    // occur in the file: otherwise find gives npos and replace throws. The temporary stream closes
    // at the end of its statement, so the new size is on disk before anything looks at it.
    auto write = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
    };
    // Builds a new CVDiscover for each call, because its constructor is where the file is checked
    // against the kept model.
    auto nameOfMatrix1 = [&](uint32_t zone) {
        CVDiscover discover(&zone, 1);
        CVVirtualMatrix vm;
        uint32_t owner = 0;
        EXPECT_EQ(discover.GetVMDefinition(1, vm, owner, 300), rc::Success);
        return std::string(vm.name);
    };
    auto modified = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_mtim;
    };
    // Sets access and modification time to the nanosecond, so a saved time is restored exactly.
    // The ASSERT in here leaves only the lambda; the test itself goes on.
    auto setModified = [&](timespec when) {
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    // Replaces the text with itself, which writes a plain copy of the test file.
    write("define house", "define house");
    const uint32_t zone = ZoneRegistry::Instance().CreateZone(path.string(), path.string());
    EXPECT_EQ(nameOfMatrix1(zone), "house");

    const timespec before = modified();
    write("define house", "define barns");  // same size
    // Both names have five letters, so with the old time put back nothing but the contents tells
    // the two versions apart.
    setModified(before);
    EXPECT_EQ(nameOfMatrix1(zone), "house") << "size and time unchanged: the kept model answers";
    // The contents stay as they are; moving the time on by one second is enough to have the file
    // read.
    setModified({before.tv_sec + 1, before.tv_nsec});
    EXPECT_EQ(nameOfMatrix1(zone), "barns") << "a new modification time: the file is read again";

    const timespec barns = modified();
    write("define house", "define cellar");  // one character more
    // With the time restored, the one extra byte of the longer name is the only sign of a change.
    setModified(barns);
    EXPECT_EQ(nameOfMatrix1(zone), "cellar") << "a new size: the file is read again";

    fs::remove(path);
    try {
        CVDiscover discover(&zone, 1);
        ADD_FAILURE() << "a file that went away still answered";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open file " + path.string());
    }
    write("define house", "define attic");
    // The same zone answers again once its file is back; the failure in between did not spoil the
    // handle.
    EXPECT_EQ(nameOfMatrix1(zone), "attic");
    fs::remove(path);
}

// Drives the builder directly, in the order a reader would call it: slots, channels and switches
// carry no owner and go to the node, matrix or preset declared before them.
TEST(CVDiscoverBuilder, RecordsWhatDiscoveryNeeds)
{
    CVDiscoverBuilder builder;
    builder.DeclareObject(20, 0x900, "keypad", nullptr);  // ignored kind
    builder.IOSlot(1, 0x11);                              // no node yet: nowhere to go
    builder.DeclareObject(1, 0x100, "core", "Main");
    builder.IOSlot(1, 0xA);
    builder.IOSlot(3, 0xC);
    builder.IOSlot(3, 0xD);
    builder.DeclareObject(12, 0x200, "bay", nullptr);     // recorded as an enclosure
    // An ignored kind does not become the current node, which is why the next slot still lands on
    // 0x200.
    builder.DeclareObject(34, 0x300, "msr", nullptr);     // ignored
    builder.IOSlot(2, 0xB);                               // goes to the bay
    // Slot 2 was never filled and reads 0; slot 3 was given twice and the later 0xD replaced 0xC.
    EXPECT_EQ(builder.GetIOSlots(0x100), (std::vector<uint16_t>{0xA, 0, 0xD}));
    EXPECT_EQ(builder.GetIOSlots(0x200), (std::vector<uint16_t>{0, 0xB}));
    EXPECT_EQ(builder.GetNodeAddresses(), (std::vector<uint32_t>{0x100, 0x200}));
    EXPECT_EQ(builder.GetNode(0x200).productType, 19u);

    // The matrix number is the low 16 bits of the address: 0x10005 is matrix 5, as the lookups
    // below use it.
    builder.DeclareObject(30, 0x10005, std::string(40, 'n').c_str(), std::string(80, 'd').c_str());
    // One definition with three numbers makes three inputs. Its name belongs to no single channel,
    // so each of them has an empty name.
    builder.ChannelDefinition(0, {1, 2, 3}, "many", "ignored");
    builder.ChannelDefinition(1, {1}, std::string(40, 'o').c_str(), "out");
    builder.ChannelDefinition(2, {9}, "spare", nullptr);
    const CVVirtualMatrix vm = builder.GetVM(5);
    // Direction 0 counts as sources and 1 as destinations; the spare channel of direction 2 is in
    // neither count.
    EXPECT_EQ(vm.sources, 3);
    EXPECT_EQ(vm.destinations, 1);
    // The 40 and 80 characters given are cut to 23 and 63.
    EXPECT_EQ(std::string(vm.name).size(), 23u);
    EXPECT_EQ(std::string(vm.description).size(), 63u);
    EXPECT_STREQ(builder.GetChannel(5, 2, 0).name, "");
    EXPECT_EQ(std::string(builder.GetChannel(5, 1, 1).name).size(), 23u);
    EXPECT_EQ(builder.GetChannel(5, 9, 2).direction, 2u);
    EXPECT_EQ(builder.GetInputNumbers(5), (std::vector<uint16_t>{1, 2, 3}));
    builder.ChannelDefinition(0, {2}, "again", nullptr);  // a number met again: the first is found
    builder.ChannelDefinition(1, {2}, "two out", nullptr);
    // Input 2 still answers from the first definition, while output 2 is a separate channel: a
    // number is looked up within its direction.
    EXPECT_STREQ(builder.GetChannel(5, 2, 0).name, "");
    EXPECT_STREQ(builder.GetChannel(5, 2, 1).name, "two out");
    for (uint32_t direction : {0u, 1u, 2u, 3u, 0x10000u, 0x10002u})
        EXPECT_EQ(builder.GetChannel(5, 7, direction).number, 0u) << direction;  // none
    // Channel 9 exists in direction 2. Cut to 16 bits, 0x10002 would become 2 and find it, so the
    // direction has to be compared in full width.
    EXPECT_EQ(builder.GetChannel(5, 9, 0x10002u).number, 0u);
    EXPECT_EQ(builder.GetChannel(6, 1, 0).number, 0u);

    builder.LocalPreset(1, "a", nullptr);
    builder.PresetSwitch(2, {1});
    builder.LocalPreset(1, "b", nullptr);  // same number: one shared switch collection
    builder.PresetSwitch(1, {1, 2});
    EXPECT_EQ(builder.GetVM(5).localPresets, 2);
    EXPECT_EQ(builder.GetLocalPresetNumbers(5), (std::vector<uint16_t>{1, 1}));
    // One switch from the first record and two from the second, since each output listed makes a
    // switch of its own.
    EXPECT_EQ(builder.GetPresetSwitches(5, 1).size(), 3u);
    EXPECT_EQ(builder.GetLocalPreset(5, 1).switchCount, 1);  // the first record
    EXPECT_TRUE(builder.GetLocalPresetNumbers(6).empty());
}
