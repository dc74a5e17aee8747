// The LSM file: exact layout, round trip, accepted variants and refusals.
#include "DelimiterParser.h"
#include "FakeDiscovery.h"
#include "LCManager.h"
#include "LSMBuilder.h"
#include "LSMExporter.h"
#include "LSMImporter.h"
#include "LSM_ModelFactory.h"
#include "VMComponent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ky {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own. The process id and the test name are both part of the
// folder name, so tests running at the same time in separate processes do not touch each other's
// files.
class LSMFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("lsm_file_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that never reached TearDown may have left under the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& text, const std::string& name = "model.lsm")
    {
        const fs::path path = dir_ / name;
        // Binary mode keeps the CRLF cases byte for byte. The temporary stream is destroyed at the
        // end of this statement, so the file is flushed and closed before its path is handed out.
        // A second call with the same name replaces the file, which lets the table tests reuse
        // model.lsm for each case.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The file takes the order of these calls: participants first, then the VMs in the order
    // given. Finish has to come before the text is taken.
    static std::string Export(const std::vector<uint32_t>& participants, const std::vector<VMComponent*>& vms)
    {
        std::ostringstream out;
        LSMExporter exporter(out);
        exporter.VisitParticipants(participants);
        for (VMComponent* vm : vms)
            vm->Accept(exporter, false);
        exporter.Finish();
        return out.str();
    }

    fs::path dir_;
};

// Deletes the VMs at scope exit, also when an ASSERT leaves the test early. Declare it after the
// LCManager: locals are destroyed in reverse order, so the VMs go while the registry that their
// channels were made with still exists.
struct Owned {
    std::vector<VMComponent*> vms;
    ~Owned()
    {
        for (VMComponent* vm : vms)
            delete vm;
    }
};

TEST_F(LSMFileTest, WritesTheDocumentedLayout)
{
    LCManager registry;
    auto* vm = new VMComponent(2, "", "", 2, 1, 0);
    vm->SetChannel(new ChannelComponent(registry, 2, 1, "", "", {0x10, 0x11}, lsmkind::Input));
    vm->SetChannel(new ChannelComponent(registry, 2, 2, "", "", {0x12}, lsmkind::Input));
    vm->SetChannel(new ChannelComponent(registry, 2, 1, "", "", {0x20000020}, lsmkind::Output));
    auto* preset = new PresetComponent(2, 1, "", "");
    // Joins input 2 to output 1. Components count channels from 1 but the file counts from 0, so
    // the switch line expected below is 0x0001|0x0000.
    preset->AddSwitch({vm->FindChannel(2, lsmkind::Input), vm->FindChannel(1, lsmkind::Output)});
    vm->SetPreset(preset);
    Owned owned{{vm}};

    // In the VM line, number 2 appears as 0x80000002, followed by two inputs, one output and one
    // preset. Each channel then has a line with its aspis, and blank lines separate inputs,
    // outputs and presets. The preset starts with its number and its switch count, both 1 here.
    EXPECT_EQ(Export({0x100, 0x200}, owned.vms),
              "Version|0.0.1\n\n"
              "Participants|0x00000100|0x00000200|\n\n"
              "VM|0x80000002|0x0002|0x0001|0x0001|0x0000|\n\n"
              "0x00000010|0x00000011|\n"
              "0x00000012|\n\n"
              "0x20000020|\n\n"
              "0x0001|0x0001|\n"
              "0x0001|0x0000|\n\n\n");

    std::ostringstream state;
    LSMExporter exporter(state);
    LSMStateTable table;
    // Five entries are one more than fits on a line, so the break after the fourth is covered too.
    // Key 1 gets the value 0x11, key 5 gets 0x15.
    for (uint32_t k = 1; k <= 5; ++k)
        table[k] = PVSource(k + 0x10);
    // The 3 shows up in the Global line. The table's own line holds its position in the list,
    // 0x00, and its entry count, 0x0005.
    exporter.VisitGlobal(3, {table});
    const std::string text = state.str();
    EXPECT_NE(text.find("Global|0x03|\n0x00|0x0005|\n0x00000001=0x00000011|"), std::string::npos);
    // Four entries a line, no newline after the last.
    EXPECT_NE(text.find("0x00000004=0x00000014|\n0x00000005=0x00000015|"), std::string::npos);
    EXPECT_EQ(text.back(), '|');

    std::ostringstream bad;
    // A stream that has already failed must be refused on construction, before anything is written
    // to it.
    bad.setstate(std::ios::failbit);
    EXPECT_THROW(LSMExporter{bad}, std::runtime_error);
}

// A model from discovery (with a channel gap, a VM without inputs and one
// without outputs) written, read back into a new registry and written again.
TEST_F(LSMFileTest, RoundTripKeepsEveryVMAndTheText)
{
    test::FakeDiscovery discovery;
    // Enclosures and VM numbers (1, 7, 3) are deliberately out of order, so that the ordering done
    // on reading becomes visible.
    discovery.enclosures = {0x300, 0x100};
    discovery.vms = {test::MakeVM(1, 4, 6, 2, 3), test::MakeVM(7, 0, 2, 1, 0), test::MakeVM(3, 2, 0, 3, 0)};
    // Adds an output-only switch on the last of VM 1's six outputs, index 5 counted from 0.
    discovery.vms[0].presets[0].switches.push_back({0xFFFF, 5});
    for (auto& vm : discovery.vms)
        vm.name.clear();  // the file keeps no names

    LCManager registry;
    LSM_ModelFactory factory;
    Owned built;
    std::vector<uint32_t> participants;
    ASSERT_TRUE(factory.BuildModel(discovery, registry, built.vms, participants)) << factory.GetLastError();
    // A gap: input 3 of VM 1 absent from its table.
    {
        // VM 9, from 0x80000009, declares three inputs and two outputs but receives only three
        // channels, the first of them with no aspis. Numbers that were declared but never given a
        // channel must survive the file as gaps.
        LSMBuilder builder(registry);
        builder.DefineVM(30, 0x80000009, nullptr, nullptr);
        builder.SetVMIO(0, {1, 2, 3}, 0, 0);
        builder.SetVMIO(1, {1, 2}, 0, 0);
        builder.AddChannel(0, {});
        builder.AddChannel(1, {0x44});
        builder.AddChannel(0, {0x20000044});
        // The released VMs join the discovered ones, so that built deletes them as well.
        for (VMComponent* vm : builder.ReleaseVMs())
            built.vms.push_back(vm);
    }
    const std::string first = Export(participants, built.vms);
    const std::string path = Write(first);

    // A separate registry makes sure that the channels compared below come from the file and not
    // from the first model.
    LCManager again;
    Owned read;
    std::vector<uint32_t> readParticipants;
    ASSERT_TRUE(factory.BuildModel(path, again, read.vms, readParticipants)) << factory.GetLastError();
    EXPECT_EQ(readParticipants, (std::vector<uint32_t>{0x100, 0x300}));  // sorted by the reader's builder
    ASSERT_EQ(read.vms.size(), built.vms.size());
    // The reader gives the VMs in VM-number order.
    std::vector<VMComponent*> byNumber = built.vms;
    // Sorts a copy of the pointers; built.vms still owns the VMs. The order becomes 1, 3, 7, 9,
    // which puts the VM with the gap at index 3.
    std::sort(byNumber.begin(), byNumber.end(),
              [](VMComponent* a, VMComponent* b) { return a->GetNumber() < b->GetNumber(); });
    for (size_t i = 0; i < read.vms.size(); ++i)
        EXPECT_TRUE(*read.vms[i] == *byNumber[i]) << "VM " << byNumber[i]->GetNumber();
    EXPECT_EQ(read.vms[3]->FindChannel(3, lsmkind::Input), nullptr);  // the gap stays a gap

    std::vector<VMComponent*> readSorted = read.vms;
    // The first text was written in discovery order, so it cannot be compared directly. Both sides
    // are written here with sorted participants and VMs in number order, and then every byte has
    // to match.
    EXPECT_EQ(Export(readParticipants, readSorted), Export({0x100, 0x300}, byNumber));
}

// A file the reader must take, with the number of participants and VMs it must yield. The values
// themselves are not compared.
struct Accepted {
    const char* name;
    const char* text;
    size_t participants;
    size_t vms;
};

TEST_F(LSMFileTest, AcceptedVariants)
{
    const Accepted cases[] = {
        {"version only", "Version|0.0.1\n\n", 0, 0},
        {"any patch number", "Version|0.0.9\n", 0, 0},
        {"CRLF lines", "Version|0.0.1\r\n\r\nParticipants|0x00000001|\r\n", 1, 0},
        {"trailing text after the last delimiter", "Version|0.0.1\n\nParticipants|0x1|0x2|junk\n", 2, 0},
        {"sections in any order",
         "Version|0.0.1\n\nVM|0x80000001|0x0001|0x0001|0x0000|0x0000|\n\n0x00000001|\n\n0x20000001|\n\n"
         "Participants|0x00000005|\n",
         1, 1},
        {"state table over several lines, surplus entries ignored",
         "Version|0.0.1\n\nGlobal|0x01|\n0x00|0x0003|\n0x1=0x2|\n0x3=0x4|0x5=0x6|0x7=0x8|\n", 0, 0},
        {"digits without 0x", "Version|0.0.1\n\nParticipants|ff|\n", 1, 0},
    };
    // Registry and factory are new for each case, because a factory keeps its last error after a
    // later success and a shared one could show the message of an earlier case.
    for (const Accepted& c : cases) {
        LCManager registry;
        LSM_ModelFactory factory;
        Owned vms;
        std::vector<uint32_t> participants;
        EXPECT_TRUE(factory.BuildModel(Write(c.text), registry, vms.vms, participants))
            << c.name << ": " << factory.GetLastError();
        EXPECT_EQ(participants.size(), c.participants) << c.name;
        EXPECT_EQ(vms.vms.size(), c.vms) << c.name;
    }
}

struct Refused {
    const char* name;
    std::string text;
    const char* error;  // the last error starts with this
};

TEST_F(LSMFileTest, RefusesMalformedFilesWithAClearError)
{
    // A correct beginning that promises two inputs, one output and one preset. The cases that
    // build on it add a body with a single thing wrong.
    const std::string vm1 = "Version|0.0.1\n\nVM|0x80000001|0x0002|0x0001|0x0001|0x0000|\n\n";
    // The cases go through the file from top to bottom: version, participants, VM header, inputs,
    // outputs, presets, state tables. A missing part is reported as an error in that part: with
    // two inputs announced and one line given, the message is about the input aspi. Switch indexes
    // count from 0, so 0x0005 asks for a sixth input where only two exist.
    const Refused cases[] = {
        {"empty file", "", "LSM file version not supported"},
        {"version not hexadecimal", "Version|x.0.1\n", "LSM file version not supported"},
        {"no version line", "Participants|0x1|\n", "LSM file version not supported"},
        {"participant not hexadecimal", "Version|0.0.1\n\nParticipants|0x100|zz|\n",
         "Invalid content found in Participants list."},
        {"participant too long", "Version|0.0.1\n\nParticipants|0x123456789|\n",
         "Invalid content found in Participants list."},
        {"VM line without delimiter", "Version|0.0.1\n\nVM 0x80000001\n", "Invalid syntax, delimiter '|' not found."},
        {"short VM header", "Version|0.0.1\n\nVM|0x80000001|0x0001|\n", "Invalid syntax in VM header."},
        {"16-bit count too wide", "Version|0.0.1\n\nVM|0x80000001|0x10000|0x0000|0x0000|0x0000|\n",
         "Invalid syntax in VM header."},
        {"input lines missing", vm1 + "0x00000001|\n", "Invalid syntax in input aspi."},
        {"input aspi not hexadecimal", vm1 + "0x0000000g|\n0x00000002|\n\n0x20000001|\n\n",
         "Invalid syntax in input aspi."},
        {"output lines missing", vm1 + "0x00000001|\n0x00000002|\n\n", "Invalid syntax in output aspi."},
        {"output aspi too long", vm1 + "0x00000001|\n0x00000002|\n\n0x200000001|\n\n",
         "Invalid syntax in output aspi."},
        {"channel beyond the header's count",
         "Version|0.0.1\n\nVM|0x80000001|0x0001|0x0000|0x0000|0x0000|\n\n0x20000001|\n\n\n",
         "Invalid syntax in input aspi."},
        {"preset missing", vm1 + "0x00000001|\n0x00000002|\n\n0x20000001|\n\n", "Invalid syntax in local preset."},
        {"preset switch count beyond the file", vm1 + "0x00000001|\n0x00000002|\n\n0x20000001|\n\n0x0001|0x0003|\n0x0000|0x0000|\n",
         "Invalid syntax in local preset."},
        {"switch to a missing input", vm1 + "0x00000001|\n0x00000002|\n\n0x20000001|\n\n0x0001|0x0001|\n0x0005|0x0000|\n\n",
         "Invalid syntax in local preset."},
        {"switch with both sides none", vm1 + "0x00000001|\n0x00000002|\n\n0x20000001|\n\n0x0001|0x0001|\n0xffff|0xffff|\n\n",
         "Invalid syntax in local preset."},
        {"VM defined twice",
         "Version|0.0.1\n\nVM|0x80000001|0x0001|0x0000|0x0000|0x0000|\n\n0x00000001|\n\n\n"
         "VM|0x80000001|0x0001|0x0000|0x0000|0x0000|\n\n0x00000001|\n\n\n",
         "Invalid syntax in input aspi. LSM file syntax error.  VM 1 is defined twice."},
        {"state table shorter than announced", "Version|0.0.1\n\nGlobal|0x00|\n0x00|0x0004|\n0x1=0x2|\n",
         "Error in state table 0x0000"},
        {"state entry without value", "Version|0.0.1\n\nGlobal|0x00|\n0x00|0x0001|\n0x1|\n",
         "Error in state table 0x0000"},
        {"state table of an undefined property", "Version|0.0.1\n\nGlobal|0x00|\n0x01|0x0001|\n0x1=0x2|\n",
         "state table exists for undefined system property 0x01"},
        {"line longer than the limit", "Version|0.0.1\n\nParticipants|" + std::string(LSMImporter::kMaxLine + 10, '1') + "|\n",
         "Line too long in LSM file"},
    };
    for (const Refused& c : cases) {
        LCManager registry;
        LSM_ModelFactory factory;
        std::vector<VMComponent*> vms;
        // The 42 is there beforehand so that a reader that cleared the list, or added to it before
        // failing, would be noticed.
        std::vector<uint32_t> participants{42};
        EXPECT_FALSE(factory.BuildModel(Write(c.text), registry, vms, participants)) << c.name;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. Details may follow the prefix in the real message.
        EXPECT_EQ(factory.GetLastError().rfind(c.error, 0), 0u) << c.name << ": " << factory.GetLastError();
        // A refused file leaves the caller's lists untouched.
        EXPECT_TRUE(vms.empty()) << c.name;
        EXPECT_EQ(participants, std::vector<uint32_t>{42}) << c.name;
    }

    // A file that cannot be opened has its own message, compared in full because it must name the
    // path.
    LSM_ModelFactory factory;
    LCManager registry;
    std::vector<VMComponent*> vms;
    std::vector<uint32_t> participants;
    EXPECT_FALSE(factory.BuildModel((dir_ / "absent.lsm").string(), registry, vms, participants));
    EXPECT_EQ(factory.GetLastError(), "Unable to open file " + (dir_ / "absent.lsm").string());
}

TEST_F(LSMFileTest, AnotherVersionIsRefusedLeavingTheLastErrorAsItWas)
{
    // The versions differ in the first or second number, which must both match; the third is free,
    // as the accepted 0.0.9 shows. A refused version sets no error text, so the return value is
    // the only sign of it: GetLastError gives either nothing or the text of an older failure.
    for (const char* version : {"Version|0.1.0\n\n", "Version|1.0.0\n\n", "Version|1.1.1\n\n"}) {
        LCManager registry;
        LSMImporter importer;
        LSMBuilder builder(registry);
        EXPECT_FALSE(importer.ImportFile(Write(version), &builder)) << version;
        EXPECT_EQ(importer.GetLastError(), "") << version;
        // After a failure of its own, the text of that failure stays.
        EXPECT_FALSE(importer.ImportFile(Write("Version|0.0.1\n\nParticipants|zz|\n"), &builder));
        const std::string before = importer.GetLastError();
        // Makes sure there is a real message to preserve; otherwise the comparison below could
        // pass with two empty strings.
        ASSERT_EQ(before.rfind("Invalid content found in Participants list.", 0), 0u);
        EXPECT_FALSE(importer.ImportFile(Write(version), &builder)) << version;
        EXPECT_EQ(importer.GetLastError(), before) << version;
    }
}

// A token counts only if a delimiter ends it. The text after the last delimiter is never returned
// as a token and can be had only through Remainder. PeekToken looks without moving on, so the
// NextToken after it gives the same token.
TEST(DelimiterParser, TokensPeekAndRemainder)
{
    DelimiterParser parser('|', "a|b|tail");
    EXPECT_EQ(parser.PeekToken(), "a");
    EXPECT_EQ(parser.NextToken(), "a");
    EXPECT_EQ(parser.NextToken(), "b");
    EXPECT_EQ(parser.NextToken(), "");  // no delimiter left: nothing consumed
    EXPECT_EQ(parser.Remainder(), "tail");
}

} // namespace
} // namespace ky
