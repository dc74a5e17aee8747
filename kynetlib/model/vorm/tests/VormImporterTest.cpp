/*
 * Runs whole files through VormImporter into a recording builder and checks the calls made or the
 * error text. The fixture gives each test its own temporary folder for input files, and the
 * constructor of the importer does the entire import, so creating one is the whole action under
 * test. The failure tests also check what must not be left behind: open files, line numbers and
 * the scanner's state inside quotes.
 */
#include "model/vorm/VormImporter.h"
#include "model/vorm/tests/RecordingVormBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

using namespace ky;
using ky::test::RecordingVormBuilder;

namespace {

// The macro must be defined by the build as a string literal, since it is passed straight to
// std::string.
const std::string kTestData = std::string(TINDREL_TESTDATA_DIR) + "/vorm/";

class VormImporterTest : public ::testing::Test {
protected:
    // Process id and test name are both part of the folder name, so tests running at the same time
    // in separate processes do not overwrite or delete each other's files.
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("vorm_importer_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Returns the full path for the importer. An existing file of that name is replaced.
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = (folder_ / name).string();
        // Binary mode keeps every byte, zeros and line feeds included. The temporary stream is
        // destroyed at the end of this statement, so the data is flushed and the file closed
        // before the path is used.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // The error text of importing path, or "no error".
    static std::string ImportError(RecordingVormBuilder& builder, const std::string& path)
    {
        // The importer lives only inside this block, so it is gone before the text is returned and
        // OpenFileCount can be compared right after. Only std::runtime_error becomes a text; any
        // other exception reaches the test and fails it.
        try {
            VormImporter importer(builder, path);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no error";
    }

    // Counts the entries of /proc/self/fd, which exists on Linux. The directory being listed is
    // itself open and adds one to each count, so only the difference between two counts means
    // anything.
    static size_t OpenFileCount()
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    }

    std::filesystem::path folder_;
};

} // namespace

// Compares the complete log in one string, so a missing, extra or reordered call fails as well as
// a wrong argument. The final line feed before the closing bracket belongs to the expected text.
TEST_F(VormImporterTest, ImportsAWholeInstallation)
{
    RecordingVormBuilder builder;
    VormImporter importer(builder, kTestData + "installation.vorm");
    EXPECT_EQ(builder.Log(), R"(DeclareObject(1, 0x100000, 'core', 'Main enclosure')
SetProductType(3)
SetInputSlotSize(16)
SetOutputSlotSize(16)
BeginSerialPort(1)
SetBaud(9600)
SetControlClass(2)
SetSerialMode(0)
SetFlowControl(1)
SetModeFlag(128)
ClearModeFlag(64)
SetTopology(0, 4, 4, 8, 8, 2)
SetTopologyBase()
AddFrontLink(1, 2)
AddBackLink(3, 4)
IOSlot(1, 50336)
IOSlot(3, 50353)
CpuSlot(9, 1)
CenterSlot(10, 2)
SetSerialNumber('SN-2041')
SetPassword(0, [1,2,3,4], 0)
EndObject()
DeclareObject(5, 0x100001, 'edge rack', null)
SetTopologyKind(1)
AddTopologyGroup(1, 2, 3, 1)
AddFrontLink(5, 6)
IOSlot(2, 49184)
AddSubVm(2, 'sub matrix')
EndObject()
DeclareObject(30, 0x1, 'house', 'House matrix')
SetVmFlag(0, [0x100000,0x100001])
SetMasterPriority(0x100000, 7)
AddSignalSetEntry('vid', 0x100000, 1)
AddSignalSetMember('aud')
SetMappingClass('av', [0=1,1=0,2=1])
ChannelDefinition(0, [1], null, 'Camera')
AddMapping(0x100000, [1], [1,2], 0)
ChannelDefinition(0, [2,3,4], null, null)
AddMapping(0x100000, [2,3,4], [1], 0)
ChannelDefinition(1, [1], 'wall_out', 'Wall')
AddMapping(0x100001, [1], [2], 4)
ChannelDefinition(2, [7], 'spare', null)
ChannelDefinition(1, [5,6], 'pair', null)
JoinMembers([1,1])
LocalPreset(1, 'all off', 'Everything off')
PresetSwitch(1, [1,2])
PresetDisconnectInputs([3])
PresetDisconnectOutputs([4])
BeginPartition(1)
PartitionInputs(0x100000, 1, 4, 2, [1,2,3,4])
PartitionOutputs(0x100000, 1, 2, 0, [5])
EndObject()
DeclareObject(18, 0x200000, 'desk', null)
BindNode(0x100000)
AddMonitor(1, 2, 1, 1)
BindVirtualMatrix(1, 1)
BindButtonMacro(1, 5)
BindButtonGlobalPreset(2, 6)
BindButtonLocalPreset(3, 1, 2, 7)
BindButtonNop(4)
BindButtonChannel(0, 5, 1, 0, 1)
SetPanelButton(0, 1, 2)
SetPanelButton(2, 3, 4)
SetDisplay(1)
EndObject()
DefineSignal(1, 'vid', 'Video')
BeginAggregateSignal('av', null)
AddAggregateMember('vid')
AddAggregateMember('aud')
DescribeDevice(18, 'beamer', 'Ceiling projector')
BeginDeviceSignalSet(1)
AddDeviceSignalEntry('vid', 0x100000, 3)
AddDeviceSignalMember('aud')
EndObject()
)");
}

// A missing file and a directory must give the same message, and in both cases before the builder
// receives a call.
TEST_F(VormImporterTest, FileThatCannotBeOpenedIsRefused)
{
    RecordingVormBuilder builder;
    const std::string missing = (folder_ / "missing.vorm").string();
    EXPECT_EQ(ImportError(builder, missing), "unable to open" + missing + ": missing or corrupt");
    EXPECT_EQ(ImportError(builder, folder_.string()), "unable to open" + folder_.string() + ": missing or corrupt");
    EXPECT_TRUE(builder.calls.empty());
}

// The unknown node stands on the third line, after a blank one, so the message also proves that
// empty lines are counted. The second file fails on its first line: a line count carried over from
// the first import would show up there.
TEST_F(VormImporterTest, FailedImportClosesTheFileAndTheNextStartsAtLineOne)
{
    const std::string bad = Write("bad.vorm", "define v 1\n\n  input 1 nowhere (1)\nend define\n");
    const std::string other = Write("other.vorm", "describe Nothing x end describe\n");
    const size_t before = OpenFileCount();
    RecordingVormBuilder builder;
    EXPECT_EQ(ImportError(builder, bad), "line 3: 'nowhere': undeclared reference to node");
    EXPECT_EQ(OpenFileCount(), before);
    // The builder keeps the calls made before the failure.
    EXPECT_EQ(builder.calls.size(), 2u);
    RecordingVormBuilder next;
    EXPECT_EQ(ImportError(next, other), "line 1: 'Nothing': undefined symbol");
    EXPECT_EQ(OpenFileCount(), before);
}

TEST_F(VormImporterTest, FailureInsideQuotesLeavesNoStateBehind)
{
    RecordingVormBuilder builder;
    EXPECT_EQ(ImportError(builder, Write("open.vorm", "define v \"unfinished\n")), "line 2: '': syntax error");
    RecordingVormBuilder next;
    EXPECT_EQ(ImportError(next, Write("good.vorm", "define v 1 end define")), "no error");
    EXPECT_EQ(next.calls.size(), 2u);
}

TEST_F(VormImporterTest, ReadErrorIsAnErrorOfTheImport)
{
    // Reading this file fails at once; the import reports it and the process
    // goes on.
    const std::string unreadable = "/proc/self/mem";
    // Only tests whether the file can be opened. Where it cannot, the import would end with the
    // message for unopened files and the read error would not be reached, so the test is skipped.
    if (std::FILE* file = std::fopen(unreadable.c_str(), "r"))
        std::fclose(file);
    else
        GTEST_SKIP() << "no " << unreadable;
    RecordingVormBuilder builder;
    // The scanner's own texts arrive without the "line N:" prefix that syntax errors carry.
    EXPECT_EQ(ImportError(builder, unreadable), "input in flex scanner failed");
    EXPECT_TRUE(builder.calls.empty());
}

// Covers three ways to be refused: a character that starts no statement, zero bytes, which become
// a token of their own instead of ending the input, and a single name of 100000 characters, which
// cannot fit in the scanner's 16384 byte buffer.
TEST_F(VormImporterTest, FilesThatAreNotVormAreRefused)
{
    RecordingVormBuilder builder;
    EXPECT_EQ(ImportError(builder, Write("init.xml", "<?xml version=\"1.0\"?>\n<Tindrel/>\n")),
              "line 1: '<': syntax error");
    EXPECT_EQ(ImportError(builder, Write("zeros.bin", std::string(64, '\0'))), "line 1: '': syntax error");
    EXPECT_EQ(ImportError(builder, Write("long.txt", std::string(100000, 'x'))),
              "input buffer overflow, can't enlarge buffer because scanner uses REJECT");
    EXPECT_TRUE(builder.calls.empty());

    // Random bytes: always refused with a message, never a crash.
    std::mt19937 random(7);
    // The seed is fixed and the C++ standard defines the sequence of mt19937, so each run tests
    // the same 50 files of 4096 bytes and a failure can be repeated.
    for (int i = 0; i < 50; ++i) {
        std::string bytes(4096, '\0');
        for (auto& byte : bytes)
            byte = char(random());
        RecordingVormBuilder any;
        EXPECT_NE(ImportError(any, Write("random.bin", bytes)), "no error");
    }
}
