// Building the model: the factory from discovery and the LSM facade (file or
// discovery, writing the file back, status dumps).
#include "FakeDiscovery.h"
#include "ILSMStatusRequester.h"
#include "LCManager.h"
#include "LSM.h"
#include "LSM_ModelFactory.h"
#include "VMComponent.h"

#include "WriteFailureTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ky {
namespace {

namespace fs = std::filesystem;

// Frees the VMs a build hands to the caller, including those left over from a failed one. It
// belongs after the LCManager in a test, so that it is destroyed first.
struct Owned {
    std::vector<VMComponent*> vms;
    ~Owned()
    {
        for (VMComponent* vm : vms)
            delete vm;
    }
};

TEST(LSMModelFactory, BuildsFromDiscovery)
{
    test::FakeDiscovery discovery;
    discovery.vms = {test::MakeVM(1, 2, 2, 1, 2), test::MakeVM(4, 3, 1, 2, 1)};
    // The fake fills the record before it returns this code, so the factory has a complete
    // definition to work with. The checks below all look at this VM.
    discovery.vms[1].definitionResult = rc::InvalidDescription;  // still built
    LCManager registry;
    LSM_ModelFactory factory;
    Owned built;
    std::vector<uint32_t> participants;
    ASSERT_TRUE(factory.BuildModel(discovery, registry, built.vms, participants)) << factory.GetLastError();
    EXPECT_EQ(participants, discovery.enclosures);
    ASSERT_EQ(built.vms.size(), 2u);
    VMComponent& vm = *built.vms[1];
    EXPECT_EQ(vm.GetNumber(), 4u);
    EXPECT_EQ(vm.GetName(), "VM4");
    EXPECT_EQ(vm.NumInputs(), 3u);
    // Channel numbers start at 1 and the fake's tables at 0, so channel 2 is inputs[1]. With two
    // parts and enclosure 4 its aspis are 0x00200002 and 0x00200003.
    EXPECT_EQ(vm.FindChannel(2, lsmkind::Input)->GetAspis(), discovery.vms[1].inputs[1]);
    ASSERT_NE(vm.FindPreset(1), nullptr);
    const auto switches = vm.FindPreset(1)->GetSwitches();
    ASSERT_EQ(switches.size(), 3u);  // input-to-output, output only, input only
    // The switches keep the order in which MakeVM lists them, and a side given as 0xFFFF becomes a
    // null channel.
    EXPECT_NE(switches[0].first, nullptr);
    EXPECT_EQ(switches[1].first, nullptr);
    EXPECT_EQ(switches[2].second, nullptr);
    EXPECT_EQ(factory.GetLastError(), "");
}

TEST(LSMModelFactory, ReportsFailures)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*prepare)(test::FakeDiscovery&);
        const char* error;
        // VMs completed before the failure stay in the caller's list, and the caller must delete
        // them. When VM 3 fails, VMs 1 and 2 remain and VM 4 is not built. A refused file, by
        // contrast, adds nothing.
        size_t vmsKept;
    };
    const Case cases[] = {
        {"command language over serial", [](test::FakeDiscovery& d) { d.linkKind = 3; }, "UnsupportedOnCommLink", 0},
        {"command language over modem", [](test::FakeDiscovery& d) { d.linkKind = 5; }, "UnsupportedOnCommLink", 0},
        {"no enclosures", [](test::FakeDiscovery& d) { d.nodeResult = rc::NoNodesFound; }, "NoNodesFound", 0},
        {"third of four VMs fails", [](test::FakeDiscovery& d) { d.failDefinition[3] = rc::Timeout; },
         "Unable to Create VM 0x0003", 2},
    };
    for (const Case& c : cases) {
        test::FakeDiscovery discovery;
        discovery.vms = {test::MakeVM(1, 1, 1, 1, 0), test::MakeVM(2, 1, 1, 1, 0), test::MakeVM(3, 1, 1, 1, 0),
                         test::MakeVM(4, 1, 1, 1, 0)};
        c.prepare(discovery);
        LCManager registry;
        LSM_ModelFactory factory;
        Owned built;
        std::vector<uint32_t> participants;
        EXPECT_FALSE(factory.BuildModel(discovery, registry, built.vms, participants)) << c.name;
        EXPECT_EQ(factory.GetLastError(), c.error) << c.name;
        EXPECT_EQ(built.vms.size(), c.vmsKept) << c.name;
        // An earlier error stays after a later success.
        discovery = test::FakeDiscovery();
        discovery.vms = {test::MakeVM(1, 1, 1, 1, 0)};
        Owned again;
        // The error text therefore does not show whether the latest build worked; only the return
        // value does.
        EXPECT_TRUE(factory.BuildModel(discovery, registry, again.vms, participants)) << c.name;
        EXPECT_EQ(factory.GetLastError(), c.error) << c.name;
    }
}

// Records every request and answers with the entry counts in pages, one per request, then with 0
// once they are used up. failAt is the position, from 0, of the request that should time out; its
// default is far beyond what a test reaches.
class Requester : public ILSMStatusRequester {
public:
    std::vector<std::pair<uint32_t, uint16_t>> requests;  // destination, start
    std::vector<uint8_t> pages;                           // counts answered in turn
    uint32_t failAt = 0xFFFFFFFF;
    uint32_t TxGetSystemAttributeRequest(uint32_t destination, uint16_t start, uint16_t* entries,
                                         uint8_t* count) override
    {
        requests.push_back({destination, start});
        // The request has just been recorded, so its position is size() - 1. A failing request
        // therefore still appears in requests, but uses up no page.
        if (requests.size() - 1 == failAt)
            return rc::Timeout;
        *count = pages.empty() ? 0 : pages.front();
        if (!pages.empty())
            pages.erase(pages.begin());
        for (uint8_t i = 0; i < *count; ++i)
            entries[i] = i;
        return rc::Success;
    }
};

class LSMFacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("lsm_facade_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        // The c folder takes the place of a drive through the environment variable set next; the
        // error log is later read from there.
        fs::create_directories(dir_ / "c");
        ::setenv("CORVANE_DRIVE_C", (dir_ / "c").c_str(), 1);
        discovery_.vms = {test::MakeVM(1, 2, 2, 1, 1), test::MakeVM(2, 1, 3, 2, 0)};
        path_ = (dir_ / "zone.lsm").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    LSMDescriptor Descriptor(uint8_t alwaysDiscover)
    {
        LSMDescriptor d{};
        // The descriptor holds a pointer into path_, so path_ must be set before this call and
        // must not change while the descriptor is in use.
        d.lsmFilepath = path_.data();
        d.alwaysDiscover = alwaysDiscover;
        return d;
    }
    static std::string Read(const fs::path& path)
    {
        // A file that cannot be opened reads as an empty string, so a missing file shows up as a
        // failed comparison.
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
    std::string path_;
    test::FakeDiscovery discovery_;
};

TEST_F(LSMFacadeTest, DiscoversWritesTheFileAndReadsItNextTime)
{
    {
        LSM lsm(Descriptor(0), discovery_);  // no file yet: discovery
        EXPECT_EQ(lsm.Manager().GetVMs().size(), 2u);
        const LSMSystemCacheSeed seed = lsm.MakeSystemCache();
        EXPECT_EQ(seed.participants, discovery_.enclosures);
        EXPECT_EQ(seed.vmNumbers, (std::vector<uint16_t>{1, 2}));
    }
    const std::string written = Read(path_);
    EXPECT_EQ(written.rfind("Version|0.0.1\n\nParticipants|0x00000100|0x00000200|\n\nVM|0x80000001|", 0), 0u);
    // The two entries are the c folder and zone.lsm.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no temporary left

    test::FakeDiscovery silent;  // would give no model at all
    // Any use of this back-end would end in a timeout, so a finished model with a call count of 0
    // can only come from the file.
    silent.nodeResult = rc::Timeout;
    {
        LSM lsm(Descriptor(0), silent);  // from the file
        EXPECT_EQ(lsm.Manager().GetVMs().size(), 2u);
        EXPECT_EQ(silent.calls, 0);
    }
    EXPECT_EQ(Read(path_), written);

    // Asked to discover: the file is not read even though it exists.
    try {
        LSM lsm(Descriptor(1), silent);
        FAIL() << "built without discovery";
    } catch (const std::runtime_error& e) {
        // The part after the colon is the discovery error. For a model without VMs, tested further
        // down, a general text stands there instead.
        EXPECT_STREQ(e.what(), "Unable to create LSM:Timeout");
    }
    // One VM fewer makes the new model differ from the stored one, so the rewrite can be seen in
    // the file.
    discovery_.vms.pop_back();
    LSM lsm(Descriptor(1), discovery_);
    EXPECT_EQ(lsm.Manager().GetVMs().size(), 1u);
    EXPECT_NE(Read(path_), written);  // rewritten from the new discovery
}

TEST_F(LSMFacadeTest, UnreadableFileFallsBackToDiscoveryAndEmptyModelFails)
{
    // A version the reader refuses. The model must then come from discovery, and the file is
    // replaced by one with the supported version.
    std::ofstream(path_) << "Version|0.1.0\n\n";
    {
        LSM lsm(Descriptor(0), discovery_);
        EXPECT_EQ(lsm.Manager().GetVMs().size(), 2u);
    }
    EXPECT_EQ(Read(path_).rfind("Version|0.0.1\n", 0), 0u);

    test::FakeDiscovery empty;  // enclosures but no VM
    try {
        LSM lsm(Descriptor(1), empty);
        FAIL() << "empty model accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to create LSM:Unable to create LSM");
    }
}

TEST_F(LSMFacadeTest, UnwritableFolderIsReportedInTheErrorLog)
{
    // The parent folder does not exist and is not created, so the file can be neither read nor
    // written. The model must still be built; only the saving fails, and that goes to the log.
    path_ = (dir_ / "missing-folder" / "zone.lsm").string();
    LSM lsm(Descriptor(0), discovery_);
    EXPECT_EQ(lsm.Manager().GetVMs().size(), 2u);
    EXPECT_EQ(Read(dir_ / "c" / "CV_LSM_Error.log"),
              "Unable to persist LSM file to " + path_ + ". This will force a discovery next time.\n");
    EXPECT_FALSE(lsm.PersistModel(path_));
    // The same object can still save to another place, so the earlier failure depended on the path
    // alone.
    EXPECT_TRUE(lsm.PersistModel((dir_ / "elsewhere.lsm").string()));
}

TEST_F(LSMFacadeTest, FailedSaveKeepsTheOldFileAndReturnsFalse)
{
    LSM lsm(Descriptor(0), discovery_);
    const std::filesystem::path target = dir_ / "saves" / "zone.lsm";
    std::filesystem::create_directories(target.parent_path());
    // PersistModel reports only true or false, so the lambda supplies the reason text itself and
    // leaves it empty on success.
    plat::ExpectOldFileKeptOnWriteFailures("LSM file", target, [&](std::string& reason) {
        const bool saved = lsm.PersistModel(target.string());
        reason = saved ? "" : "PersistModel returned false";
        return saved;
    });
    // After the forced failures, the same object must still be able to save normally.
    ASSERT_TRUE(lsm.PersistModel(target.string()));
    EXPECT_EQ(Read(target).rfind("Version|", 0), 0u);
}

TEST_F(LSMFacadeTest, StatusDumpPagesEveryVM)
{
    LSM lsm(Descriptor(1), discovery_);
    Requester requester;
    // VM 1 answers 31, 31, 31 and 5 entries, so its requests start at 0, 31, 62 and 93, each moved
    // on by the count just received. The short page of 5 ends VM 1 without a further request, and
    // the 0 goes to VM 2, which ends at once.
    requester.pages = {31, 31, 31, 5, 0};
    EXPECT_TRUE(lsm.RequestStatusDump(requester));
    const std::vector<std::pair<uint32_t, uint16_t>> expected{
        {0x80000001, 0}, {0x80000001, 31}, {0x80000001, 62}, {0x80000001, 93}, {0x80000002, 0}};
    EXPECT_EQ(requester.requests, expected);

    Requester failing;
    // The very first request times out, so VM 2 must not be asked at all.
    failing.failAt = 0;
    EXPECT_FALSE(lsm.RequestStatusDump(failing));
    EXPECT_EQ(failing.requests.size(), 1u);  // stops at the first failure
}

} // namespace
} // namespace ky
