/*
 * Drives InitCommunication end to end over FakeBackEnds, from a communication method through the
 * link probe to a zone held by the process-wide ZoneRegistry. The cases follow the optional parts
 * of a request: a log list, a model factory and the caller's place for the handle. The later tests
 * build a real logical switching model and pass records through LSMDispatchCenter, whose worker
 * delivers them on another thread, so they poll or sleep before they check. Because the registry
 * and the status counters outlive a single call, the order of steps within a test matters.
 */
#include "FakeSystem.h"
#include "model/zones/CVDiscover.h"
#include "model/zones/LSMZoneModel.h"
#include "model/zones/ZoneInitialisation.h"
#include "model/zones/ZoneRegistry.h"
#include "model/lsm/LSMDispatchCenter.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <stdexcept>
#include <string>

using namespace ky;
using namespace ky::test;

namespace {

const std::string kVorm = std::string(TINDREL_TESTDATA_DIR) + "/zones/small_system.vorm";

// Stores the text pointer as given, so the string passed in must outlive the record. The defaults
// describe a method with empty text whose link is closed after use.
CVCommMethod Method(uint32_t type, const char* text = "", uint8_t keep = 0)
{
    CVCommMethod method;
    method.settingType = type;
    method.baud = 9600;
    method.utilityString = text;
    method.keepLinkOpen = keep;
    method.comID = 1;
    return method;
}

class FakeModel : public IZoneModel {
public:
    explicit FakeModel(bool statusOk) : statusOk_(statusOk) {}
    // These two addresses are what LogsAndModels later reads back through the zone, which proves
    // that the zone's cache came from the model.
    CVSystemCache MakeSystemCache() override { return CVSystemCache({0x100, 0x300}, {1}); }
    void ActivateMonitor() override {}
    bool RequestStatusDump() override { return statusOk_; }
    void AttachHandlers() override {}
    void Deactivate() override {}
    // Counts registrations and drops the callback itself, so the test can check that the request's
    // callback was registered exactly once.
    void AddStatusCallback(CVStatusCallback) override { ++callbacks; }
    void AddAsyncHandler(IAsyncUpdateHandler*) override {}
    void RemoveAsyncHandler(IAsyncUpdateHandler*) override {}
    int callbacks = 0;

private:
    bool statusOk_;
};

bool StatusCallback(const CVAsyncUpdate*) { return true; }

} // namespace

// Runs requests that must be refused and checks that none leaves a zone behind, then one whose
// null text is accepted.
TEST(ZoneInitialisation, RequestChecks)
{
    FakeBackEnds fakes;
    CVCommMethod file = Method(0, kVorm.c_str());
    CVCommMethod missing = Method(0, "/no/such/file.vorm");
    CVCommMethod folder = Method(0, TINDREL_TESTDATA_DIR);
    CVCommMethod unknown = Method(9, "x");
    // Unlike the table's methods this one succeeds: a serial method needs no text, and the null is
    // replaced by an empty string in this very record.
    CVCommMethod nullText = Method(1, nullptr);
    ZoneModelRequest model;
    CVDiagnostics diagnostics;
    struct Row {
        CVCommMethod* method;
        ZoneModelRequest* model;
        CVDiagnostics* diagnostics;
        uint32_t expected;
    };
    // A configuration file has no link, so a model or a diagnostics list alone is enough to refuse
    // it, even though the file exists. A folder path gives the same code as a missing file.
    const Row rows[] = {
        {nullptr, nullptr, nullptr, rc::InvalidCommMethod},
        {&file, &model, nullptr, rc::UnsupportedOnCommLink},
        {&file, nullptr, &diagnostics, rc::UnsupportedOnCommLink},
        {&missing, nullptr, nullptr, rc::FileOpenFailed},
        {&folder, nullptr, nullptr, rc::FileOpenFailed},
        {&unknown, nullptr, nullptr, rc::BadValue},
    };
    for (const Row& row : rows) {
        uint32_t handle = 0;
        uint32_t* out = &handle;
        EXPECT_EQ(InitCommunication(row.method, row.model, row.diagnostics, &out), row.expected);
    }
    EXPECT_EQ(ZoneRegistry::Instance().ZoneCount(), 0u);  // nothing registered by a failed request

    uint32_t* out = nullptr;
    EXPECT_EQ(InitCommunication(&nullText, nullptr, nullptr, &out), rc::Success);
    EXPECT_STREQ(nullText.utilityString, "");  // the caller's record now holds an empty text
}

// Creates three zones in a row to follow the shared name counter (sp1, ethernet2, TCP3) and the
// state of the one fake link as each zone takes over.
TEST(ZoneInitialisation, NamesHandlesAndKeptLinks)
{
    FakeBackEnds fakes;
    ZoneRegistry& registry = ZoneRegistry::Instance();
    CVCommMethod serial = Method(1, "", 0);
    CVCommMethod ethernet = Method(2, "eth0", 1);
    CVAuthSettings auth{0, "operator", "secret"};
    CVCommMethod tcp = Method(7, "127.0.0.1", 0);
    tcp.authentication = &auth;

    uint32_t* out = nullptr;
    ASSERT_EQ(InitCommunication(&serial, nullptr, nullptr, &out), rc::Success);
    EXPECT_EQ(out, &registry.DefaultHandle());  // a null place points at the default handle
    // Copied by value, because out points at the registry's own default handle, which can be
    // reassigned.
    const uint32_t first = *out;
    EXPECT_EQ(registry.FindZone(&first)->GetName(), "sp1");
    EXPECT_FALSE(fakes.link.open);  // the probe closed the link again

    uint32_t second = 0;
    uint32_t* secondOut = &second;
    ASSERT_EQ(InitCommunication(&ethernet, nullptr, nullptr, &secondOut), rc::Success);
    EXPECT_EQ(registry.FindZone(&second)->GetName(), "ethernet2");  // one counter for every kind
    EXPECT_TRUE(fakes.link.open);
    EXPECT_TRUE(fakes.link.linkSession);
    // The kept-open zone stays active after its probe, which is what forces the close counted in
    // the next step.
    EXPECT_EQ(registry.GetActiveZone(), registry.FindZone(&second));

    // A new zone deactivates the active one and closes its link before probing.
    const int closes = fakes.link.closes;
    uint32_t third = 0;
    uint32_t* thirdOut = &third;
    ASSERT_EQ(InitCommunication(&tcp, nullptr, nullptr, &thirdOut), rc::Success);
    // Exactly one close: the Ethernet zone's link. A second one would mean that the TCP probe had
    // also closed its own link, despite the zone keeping it.
    EXPECT_EQ(fakes.link.closes, closes + 1);
    CVZoneImp* tcpZone = registry.FindZone(&third);
    EXPECT_EQ(tcpZone->GetName(), "TCP3");
    EXPECT_TRUE(tcpZone->KeepLinkOpen());  // TCP keeps its link whatever the method says
    EXPECT_TRUE(fakes.link.open);          // and the probe left it open for it
    EXPECT_STREQ(tcpZone->GetAuthSettings().GetUserName(), "operator");
    // The next call on the TCP zone uses the open link.
    const int opens = fakes.link.opens;
    { CVDiscover discover(&third, 1); }
    // The count is taken after the TCP zone was set up, so an unchanged value shows that the
    // discover object reused the open link.
    EXPECT_EQ(fakes.link.opens, opens);
}

// Checks which failures stay local. A bad log or a throwing model factory is reported in its own
// result and the call still succeeds, while a failed activation leaves InitCommunication as an
// exception.
TEST(ZoneInitialisation, LogsAndModels)
{
    FakeBackEnds fakes;
    ZoneRegistry& registry = ZoneRegistry::Instance();
    // The link is kept open so that initialisation also activates the zone; the refusing model at
    // the end depends on that.
    CVCommMethod serial = Method(1, "", 1);

    // Count 0: no log and the result array untouched.
    uint32_t untouched[1] = {0xABCD};
    CVDiagnostics none;
    none.results = untouched;
    uint32_t handle = 0;
    uint32_t* out = &handle;
    ASSERT_EQ(InitCommunication(&serial, nullptr, &none, &out), rc::Success);
    EXPECT_EQ(untouched[0], 0xABCDu);

    // A log that cannot be created fails its own entry only.
    const char* paths[] = {"/no/such/folder/a.acp", nullptr};
    const uint32_t types[] = {0, 0};
    const uint32_t points[] = {0xF, 0xF};
    uint32_t results[2] = {};
    // Both entries have a valid type and mask and differ only in the path: one in a folder that
    // doesn't exist, one null. Each gets its own code by index.
    CVDiagnostics two{2, paths, types, points, results};
    ASSERT_EQ(InitCommunication(&serial, nullptr, &two, &out), rc::Success);
    EXPECT_EQ(results[0], rc::FileOpenFailed);
    EXPECT_EQ(results[1], rc::InvalidLogParameter);

    // A model that cannot be built: a zone without a model, success.
    uint32_t result = 0;
    // The exception from the factory is caught inside InitCommunication and turned into the code
    // in result, so the zone exists but GetModel gives null.
    ZoneModelRequest failing{[](CVDiscover&) -> std::unique_ptr<IZoneModel> {
                                 throw std::runtime_error("Unable to create LSM:Unable to create LSM");
                             },
                             StatusCallback, &result};
    ASSERT_EQ(InitCommunication(&serial, &failing, nullptr, &out), rc::Success);
    EXPECT_EQ(result, rc::LSMCreationFailure);
    EXPECT_EQ(registry.FindZone(&handle)->GetModel(), nullptr);

    // A model: the zone's cache is the model's, the callback registered.
    FakeModel* built = nullptr;
    ZoneModelRequest good{[&](CVDiscover& discover) {
                              EXPECT_EQ(discover.GetActiveSession(), 1u);
                              auto m = std::make_unique<FakeModel>(true);
                              // The raw pointer is taken before ownership moves out with the
                              // return value. It stays usable only as long as the model's owner
                              // keeps it.
                              built = m.get();
                              return m;
                          },
                          StatusCallback, &result};
    ASSERT_EQ(InitCommunication(&serial, &good, nullptr, &out), rc::Success);
    EXPECT_EQ(result, rc::Success);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->callbacks, 1);
    std::vector<uint32_t> enclosures;
    EXPECT_EQ(registry.FindZone(&handle)->GetSystemCache()->GetAddresses(enclosures, 19), rc::Success);
    EXPECT_EQ(enclosures, (std::vector<uint32_t>{0x100, 0x300}));
    EXPECT_EQ(fakes.system.Count("query"), 0);  // answered from the model, no traffic

    // A model whose status dump fails refuses the kept-open activation.
    ZoneModelRequest refusing{[](CVDiscover&) { return std::make_unique<FakeModel>(false); }, nullptr, &result};
    // The factory succeeds here, so this failure comes later than the one in the failing request,
    // at activation, and isn't swallowed.
    EXPECT_THROW(InitCommunication(&serial, &refusing, nullptr, &out), std::runtime_error);
    // The previous request left Success in result, so this value shows that the code was written
    // before the exception got out.
    EXPECT_EQ(result, rc::LSMCreationFailure);
}

// A file zone takes the path as both its name and its file path. Asking to keep the link open has
// no effect on it: the link kind is 0 and nothing is opened.
TEST(ZoneInitialisation, ConfigurationFileZone)
{
    FakeBackEnds fakes;
    CVCommMethod file = Method(0, kVorm.c_str(), 1);
    uint32_t handle = 0;
    uint32_t* out = &handle;
    ASSERT_EQ(InitCommunication(&file, nullptr, nullptr, &out), rc::Success);
    CVZoneImp* zone = ZoneRegistry::Instance().FindZone(&handle);
    EXPECT_EQ(zone->GetName(), kVorm);
    EXPECT_EQ(zone->GetFilePath(), kVorm);
    EXPECT_EQ(zone->GetLinkKind(), 0u);
    EXPECT_EQ(fakes.link.opens, 0);
}

// Builds the model twice with one request, first by discovery, which writes the file, then from
// that file. The expected dump starts are two VMs times two pages: entries 0 and 31 for the first
// VM, then the same for the second.
TEST(ZoneInitialisation, LogicalSwitchingModelFromDiscoveryAndFromItsFile)
{
    FakeBackEnds fakes;
    FillSmallSystem(fakes.system);
    ZoneRegistry& registry = ZoneRegistry::Instance();
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("zones_lsm_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Not const, because the descriptor takes a writable pointer into this string. The string must
    // not be changed or destroyed while the descriptor is in use.
    std::string path = (dir / "model.lsm").string();

    CVCommMethod serial = Method(1, "", 1);
    LSMDescriptor descriptor{};
    descriptor.lsmFilepath = path.data();
    descriptor.alwaysDiscover = 1;
    ZoneModelRequest request = LSMZoneModel::Request(descriptor);
    // The original factory is copied out before the member is replaced; otherwise the wrapper
    // would call itself. The wrapper records the exception text, which a result code would lose,
    // and rethrows so that the normal handling still runs.
    auto inner = request.create;
    request.create = [&](CVDiscover& d) -> std::unique_ptr<IZoneModel> {
        try { return inner(d); } catch (const std::exception& e) { ADD_FAILURE() << e.what(); throw; }
    };
    uint32_t handle = 0;
    uint32_t* out = &handle;
    ASSERT_EQ(InitCommunication(&serial, &request, nullptr, &out), rc::Success);
    ASSERT_EQ(descriptor.result, rc::Success);
    EXPECT_TRUE(std::filesystem::exists(path));  // written back after the build
    // Activation asked each VM for its status, paged by 31 entries.
    EXPECT_EQ(fakes.system.dumpStarts, (std::vector<uint16_t>{0, 31, 0, 31}));
    std::vector<uint16_t> vms;
    EXPECT_EQ(registry.FindZone(&handle)->GetSystemCache()->GetVMNumbers(vms), rc::Success);
    EXPECT_EQ(vms, (std::vector<uint16_t>{1, 2}));

    // From the file: no discovery traffic for the model.
    fakes.system.counts.clear();
    // The request refers to this descriptor, so changing the flag is enough to alter the next
    // build. The counts were cleared first, so the zero below covers the second build alone.
    descriptor.alwaysDiscover = 0;
    ASSERT_EQ(InitCommunication(&serial, &request, nullptr, &out), rc::Success);
    EXPECT_EQ(descriptor.result, rc::Success);
    EXPECT_EQ(fakes.system.Count("matrixinfo"), 0);
    EXPECT_EQ(registry.DestroyZone(&handle), rc::Success);
    std::filesystem::remove_all(dir);
}

namespace {
// Atomic, because the callback runs on the dispatch centre's worker while the test thread reads.
std::atomic<int> statusCalls{0};
std::atomic<uint32_t> lastStatusVm{0};
bool CountStatus(const CVAsyncUpdate* update)
{
    // Stored before the count goes up, so a test that has seen the new count also sees the VM that
    // belongs to it.
    lastStatusVm = update->vm;
    ++statusCalls;
    return true;
}

// A status record as the model derives it, handed to the dispatch centre.
void HandStatus(uint32_t vm)
{
    CVAsyncHeader header;
    CVAsyncUpdate update;
    update.vm = vm;
    CVAsyncData data{&header, &update, 0};
    LSMDispatchCenter::Instance()->HandleAsyncData(&data);
}

// Polls for at most 200 times 10 ms, about two seconds, and returns early once n calls have
// arrived. More than n calls also counts as success, so callers check the exact number themselves.
bool WaitCalls(int n)
{
    for (int i = 0; i < 200 && statusCalls < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return statusCalls >= n;
}
} // namespace

// Sends one record while the zone is active and one after a second zone has taken over; only the
// first may reach the callback.
TEST(ZoneInitialisation, ModelStatusCallbackReceivesStatusWhileTheZoneIsActive)
{
    FakeBackEnds fakes;
    FillSmallSystem(fakes.system);
    const auto dir = std::filesystem::temp_directory_path() / ("zones_status_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "model.lsm").string();
    // The counter is shared by the whole process, so it has to start from zero here for the exact
    // checks below.
    statusCalls = 0;

    CVCommMethod serial = Method(1, "", 1);
    LSMDescriptor descriptor{};
    descriptor.lsmFilepath = path.data();
    descriptor.alwaysDiscover = 1;
    descriptor.callback = &CountStatus;
    ZoneModelRequest request = LSMZoneModel::Request(descriptor);
    uint32_t handle = 0;
    uint32_t* out = &handle;
    ASSERT_EQ(InitCommunication(&serial, &request, nullptr, &out), rc::Success);
    ASSERT_EQ(descriptor.result, rc::Success);

    HandStatus(17);
    ASSERT_TRUE(WaitCalls(1));
    EXPECT_EQ(lastStatusVm, 17u);

    // Another zone becomes the active one: the first zone's callback is off.
    CVCommMethod other = Method(1, "", 0);
    uint32_t second = 0;
    uint32_t* secondOut = &second;
    ASSERT_EQ(InitCommunication(&other, nullptr, nullptr, &secondOut), rc::Success);
    HandStatus(18);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the centre's worker wakes every 100 ms
    // Still 1, so the record for VM 18 was not delivered. A missing call can't be waited for,
    // hence the fixed sleep of several worker periods before this check.
    EXPECT_EQ(statusCalls, 1);

    EXPECT_EQ(ZoneRegistry::Instance().DestroyZone(&second), rc::Success);
    EXPECT_EQ(ZoneRegistry::Instance().DestroyZone(&handle), rc::Success);
    std::filesystem::remove_all(dir);
}

namespace {
// Counts the records the dispatch centre hands it.
class CountingHandler : public IAsyncUpdateHandler {
public:
    void HandleAsyncData(const CVAsyncData*) override { ++calls; }
    std::atomic<int> calls{0};
};
} // namespace

// Registers a handler on the zone, proves that it is reached, then removes it and checks that a
// further record leaves its count alone. Without the first half, the unchanged count would prove
// nothing.
TEST(ZoneInitialisation, HandlerTakenOffTheModelReceivesNothingMore)
{
    FakeBackEnds fakes;
    FillSmallSystem(fakes.system);
    const auto dir = std::filesystem::temp_directory_path() / ("zones_handler_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "model.lsm").string();

    CVCommMethod serial = Method(1, "", 1);
    LSMDescriptor descriptor{};
    descriptor.lsmFilepath = path.data();
    descriptor.alwaysDiscover = 1;
    ZoneModelRequest request = LSMZoneModel::Request(descriptor);
    uint32_t handle = 0;
    uint32_t* out = &handle;
    ASSERT_EQ(InitCommunication(&serial, &request, nullptr, &out), rc::Success);
    CVZoneImp* zone = ZoneRegistry::Instance().FindZone(&handle);
    ASSERT_NE(zone, nullptr);

    // A local object, so it must be taken off the zone before the test ends, since the zone knows
    // it only by pointer.
    CountingHandler handler;
    zone->RegisterAsyncHandler(&handler);
    HandStatus(21);
    // Waits up to two seconds for the worker; the assertion after it then requires exactly one
    // delivery.
    for (int i = 0; i < 200 && handler.calls == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(handler.calls, 1);

    zone->RemoveAsyncHandler(&handler);
    HandStatus(22);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the centre's worker wakes every 100 ms
    EXPECT_EQ(handler.calls, 1);

    EXPECT_EQ(ZoneRegistry::Instance().DestroyZone(&handle), rc::Success);
    std::filesystem::remove_all(dir);
}
