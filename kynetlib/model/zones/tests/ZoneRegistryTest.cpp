/*
 * Exercises ZoneRegistry and the zones it owns directly, without InitCommunication: handles, the
 * active zone, logs and monitors. Handles are the thread through the tests, since callers hold
 * numbers and look the zone up again with FindZone, where null means the default handle.
 * CVDiscover is used to make a zone active and open its link. The registry is a single shared
 * instance, so each test sets up FakeBackEnds before it touches the registry.
 */
#include "FakeSystem.h"
#include "model/zones/CVDiscover.h"
#include "model/zones/ZoneRegistry.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ky;
using namespace ky::test;

namespace {

// The first setting is the link kind, which GetLinkKind later reports as 1.
DriverSettings Serial(uint32_t port)
{
    DriverSettings settings(1, port);
    return settings;
}

// Monitor that records what the zone does to it: the callbacks it holds and how often it was
// switched on and off. Its handler methods do nothing.
class CountingMonitor : public IZoneMonitor {
public:
    explicit CountingMonitor(uint32_t address) : address_(address) {}
    uint32_t GetAddress() const override { return address_; }
    void Activate() override { ++activations; }
    void Deactivate() override { ++deactivations; }
    // Adding the same callback twice keeps one entry. The test registers A, B and A again at one
    // address and relies on this to find two callbacks.
    void AddDataCallback(CVDataCallback c) override
    {
        for (auto existing : data)
            if (existing == c) return;
        data.push_back(c);
    }
    void AddStatusCallback(CVStatusCallback c) override { status.push_back(c); }
    void AddHandler(IAsyncUpdateHandler*) override {}
    // Removes each entry equal to the callback and does nothing if there is none.
    void RemoveDataCallback(CVDataCallback c) override { std::erase(data, c); }
    void RemoveStatusCallback(CVStatusCallback c) override { std::erase(status, c); }
    void RemoveHandler(IAsyncUpdateHandler*) override {}
    int activations = 0, deactivations = 0;
    std::vector<CVDataCallback> data;
    std::vector<CVStatusCallback> status;

private:
    uint32_t address_;
};

bool CallbackA(const CVAsyncData*) { return true; }
bool CallbackB(const CVAsyncData*) { return true; }

} // namespace

// Handles count up from 0x1000 and aren't reused, so an old number can't reach a newer zone. The
// test looks zones up by known, null and unknown handle before and after destroying them.
TEST(ZoneRegistry, HandlesFindAndDestroy)
{
    FakeBackEnds fakes;
    ZoneRegistry& registry = ZoneRegistry::Instance();
    const uint32_t first = registry.CreateZone(Serial(1), "sp1", false);
    const uint32_t second = registry.CreateZone("/nowhere.vorm", "/nowhere.vorm");
    EXPECT_EQ(first, 0x1000u);
    EXPECT_EQ(second, 0x1001u);
    // Makes the file zone the target of a null handle, both in the lookup table below and in the
    // DestroyZone(nullptr) call.
    registry.DefaultHandle() = second;

    struct Row {
        const uint32_t* handle;
        const char* name;
    };
    const uint32_t unknown = 0x2000;
    // A null name marks a handle that must not be found.
    const Row rows[] = {{&first, "sp1"}, {&second, "/nowhere.vorm"}, {nullptr, "/nowhere.vorm"}, {&unknown, nullptr}};
    for (const Row& row : rows) {
        CVZoneImp* zone = registry.FindZone(row.handle);
        if (row.name == nullptr) {
            EXPECT_EQ(zone, nullptr);
        } else {
            ASSERT_NE(zone, nullptr);
            EXPECT_EQ(zone->GetName(), row.name);
        }
    }
    EXPECT_EQ(registry.FindZone(&first)->GetLinkKind(), 1u);
    EXPECT_NE(registry.FindZone(&first)->GetSystemCache(), nullptr);
    // Creating a zone for a file that doesn't exist succeeds, but leaves it without a system
    // cache, unlike the serial zone.
    EXPECT_EQ(registry.FindZone(&second)->GetSystemCache(), nullptr);

    EXPECT_EQ(registry.DestroyZone(&unknown), rc::UnrecognizedZoneHandle);
    EXPECT_EQ(registry.DestroyZone(nullptr), rc::Success);  // the default handle's zone
    EXPECT_EQ(registry.FindZone(&second), nullptr);
    EXPECT_EQ(registry.Handles(), std::vector<uint32_t>{first});

    // Never handed out twice: not while a zone lives, nor after it went.
    EXPECT_EQ(registry.DestroyZone(&first), rc::Success);
    const uint32_t a = registry.CreateZone(Serial(1), "a", false);
    const uint32_t b = registry.CreateZone(Serial(1), "b", false);
    EXPECT_EQ(registry.DestroyZone(&b), rc::Success);
    const uint32_t c = registry.CreateZone(Serial(1), "c", false);
    // The zone behind b is already gone, which is where a scheme that reuses the last freed number
    // would hand it out again.
    for (uint32_t earlier : {first, second, a, b}) EXPECT_NE(c, earlier);
    EXPECT_EQ(registry.FindZone(&b), nullptr);
    EXPECT_EQ(registry.DestroyZone(&b), rc::UnrecognizedZoneHandle);
    EXPECT_NE(registry.FindZone(&a), nullptr);
}

// Destroys two zones in turn. The first is active with a kept link, so the link must close and the
// active pointer must clear; the second is the last, so only then does the hook run.
TEST(ZoneRegistry, DestroyingTheActiveZoneClosesItsKeptLinkAndTheLastRunsTheHook)
{
    FakeBackEnds fakes;
    ZoneRegistry& registry = ZoneRegistry::Instance();
    int hookRuns = 0;
    // The hook captures the local counter by reference, so it must not run after this test's scope
    // has ended.
    registry.SetLastZoneHook([&] { ++hookRuns; });
    uint32_t kept = registry.CreateZone(Serial(1), "sp1", true);
    uint32_t other = registry.CreateZone(Serial(2), "sp2", false);
    { CVDiscover discover(&kept, 1); }
    EXPECT_TRUE(fakes.link.open);
    EXPECT_EQ(registry.GetActiveZone(), registry.FindZone(&kept));

    EXPECT_EQ(registry.DestroyZone(&kept), rc::Success);
    EXPECT_EQ(registry.GetActiveZone(), nullptr);
    EXPECT_FALSE(fakes.link.open);
    // Another zone is still registered, so the hook has to wait.
    EXPECT_EQ(hookRuns, 0);

    // The next call opens its link without deactivating anything.
    { CVDiscover discover(&other, 1); }
    // One open for each zone: the first for the kept zone, the second for this one.
    EXPECT_EQ(fakes.link.opens, 2);
    EXPECT_EQ(registry.DestroyZone(&other), rc::Success);
    EXPECT_EQ(hookRuns, 1);
    // A zone made afterwards works as before.
    uint32_t again = registry.CreateZone(Serial(1), "sp3", false);
    EXPECT_NO_THROW(CVDiscover(&again, 1));
}

// Follows one log through its states. A client's pause and the suspension made by deactivation are
// kept apart, so that activation resumes only what deactivation stopped.
TEST(ZoneRegistry, LogsOfAZone)
{
    FakeBackEnds fakes;
    ZoneRegistry& registry = ZoneRegistry::Instance();
    const auto dir = std::filesystem::temp_directory_path() / ("zones_logs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "zone.acp").string();
    uint32_t live = registry.CreateZone(Serial(1), "sp1", false);
    uint32_t file = registry.CreateZone("/x.vorm", "/x.vorm");
    CVZoneImp& zone = *registry.FindZone(&live);

    struct Row {
        CVZoneImp* zone;
        std::string path;
        uint32_t type;
        uint32_t expected;
    };
    // The order of the rows matters: the second creates the log, which is why the third, with the
    // same path, fails. The fourth uses a fresh path, so its refusal comes from the type alone.
    const Row rows[] = {
        {registry.FindZone(&file), path, 0, rc::UnsupportedOnCommLink},
        {&zone, path, 0, rc::Success},
        {&zone, path, 0, rc::LogFailure},
        {&zone, (dir / "other.acp").string(), 1, rc::InvalidLogParameter},
    };
    for (const Row& row : rows) EXPECT_EQ(row.zone->AddLog(row.path, row.type, 0xF, true), row.expected) << row.path;
    // The zone owns the log. This pointer must not be used after RemoveLog.
    ZoneLog* log = zone.GetLogPtr(path);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->IsActive());  // the second AddLog left the first running
    EXPECT_EQ(zone.GetLogPtr((dir / "other.acp").string()), nullptr);
    // A file that can't be created throws here, whereas InitCommunication reports the same case as
    // FileOpenFailed for that log entry.
    EXPECT_THROW(zone.AddLog((dir / "missing" / "x.acp").string(), 0, 0xF, true), std::exception);

    log->Resume();  // resuming a running log changes nothing
    EXPECT_TRUE(log->IsActive());
    log->Pause();
    // Pauses aren't counted: after two of them, the single Resume below makes the log active
    // again.
    log->Pause();
    EXPECT_TRUE(log->IsPaused());
    EXPECT_FALSE(log->IsActive());
    log->Resume();
    EXPECT_TRUE(log->IsActive());
    // Deactivation suspends running logs and activation puts them back; a
    // log the client paused stays paused across both.
    zone.DeactivateZone();
    EXPECT_TRUE(log->IsSuspended());
    EXPECT_FALSE(log->IsActive());
    EXPECT_TRUE(zone.ActivateZone());
    EXPECT_TRUE(log->IsActive());
    log->Pause();
    zone.DeactivateZone();
    EXPECT_TRUE(zone.ActivateZone());
    // Activation has run again, yet the log stays paused because the client paused it before the
    // deactivation.
    EXPECT_TRUE(log->IsPaused());
    EXPECT_FALSE(log->IsActive());
    log->Stop();
    EXPECT_FALSE(log->IsActive() || log->IsPaused());
    zone.RemoveLog(path);
    EXPECT_EQ(zone.GetLogPtr(path), nullptr);
    std::filesystem::remove_all(dir);
}

// Registers four callbacks at two addresses and expects two monitors, each made by the factory on
// the first use of its address.
TEST(ZoneRegistry, CallbacksShareOneMonitorPerAddress)
{
    FakeBackEnds fakes;
    ZoneRegistry& registry = ZoneRegistry::Instance();
    std::vector<CountingMonitor*> made;
    uint32_t live = registry.CreateZone(Serial(1), "sp1", true);
    CVZoneImp& zone = *registry.FindZone(&live);
    EXPECT_FALSE(zone.RegisterAsyncCallback(0x100, CallbackA));  // no monitor layer yet: refused, not lost
    registry.SetMonitorFactory([&](uint32_t address) {
        auto monitor = std::make_unique<CountingMonitor>(address);
        // Raw pointers kept for inspection only, in creation order, so index 0 is address 0x100
        // and index 1 is 0x200. The returned pointer hands ownership over.
        made.push_back(monitor.get());
        return monitor;
    });
    EXPECT_TRUE(zone.RegisterAsyncCallback(0x100, CallbackA));
    EXPECT_TRUE(zone.RegisterAsyncCallback(0x100, CallbackB));
    EXPECT_TRUE(zone.RegisterAsyncCallback(0x100, CallbackA));
    EXPECT_TRUE(zone.RegisterAsyncCallback(0x200, CallbackA));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->data.size(), 2u);
    zone.RemoveAsyncCallback(0x100, CallbackA);
    // Removal affects the given address only, and the monitor stays because B still uses it.
    EXPECT_EQ(made[0]->data, std::vector<CVDataCallback>{CallbackB});
    EXPECT_EQ(zone.MonitorCount(), 2u);

    EXPECT_TRUE(zone.ActivateZone());
    zone.DeactivateZone();
    // Zone activation reaches the second monitor too, not just the first.
    EXPECT_EQ(made[1]->activations, 1);
    EXPECT_EQ(made[1]->deactivations, 1);
}
