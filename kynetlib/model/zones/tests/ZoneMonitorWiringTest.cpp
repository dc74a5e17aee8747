// A callback registered on a live zone receives the notifications of its
// address through the monitor layer (the registry's factory), over a
// scripted link into a socket manager of the test's own.
#include "FakeSystem.h"
#include "model/monitor/tests/Recorder.h"
#include "model/zones/CVZoneImp.h"
#include "model/zones/ZoneMonitorAdapter.h"
#include "model/zones/ZoneRegistry.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace ky;
using namespace ky::test;

namespace {
bool RecordData(const CVAsyncData* data)
{
    Recorder::Data().Add(Text(data));
    return true;
}
} // namespace

TEST(ZoneMonitorWiring, RegisteredCallbackReceivesTheNotificationOfItsAddress)
{
    ScriptedLink link;
    ScriptedMediator mediator{&link};
    KynetSocketManager manager{ZoneMonitor::kLibraryAddress, &mediator};
    Recorder::Data().Clear();
    {
        FakeBackEnds fakes;
        ZoneRegistry& registry = ZoneRegistry::Instance();
        registry.SetMonitorFactory(ZoneMonitorAdapter::Factory(&manager));
        uint32_t live = registry.CreateZone(DriverSettings(1, 1), "sp1", true);
        CVZoneImp& zone = *registry.FindZone(&live);
        ASSERT_TRUE(zone.RegisterAsyncCallback(kGroup3, &RecordData));
        ASSERT_TRUE(zone.ActivateZone());

        const Bytes status = ProductEvent(4, {1, 0, 1, 0, 5});
        link.Inject(ProductEvent(27, {}, 0x80000004));  // another VM: not this callback's
        link.Inject(status);
        ASSERT_TRUE(Recorder::Data().WaitFor(1));
        AsyncRecordDecoder decoder;
        EXPECT_EQ(Recorder::Data().Texts(), (std::vector<std::string>{Text(DecodeOne(decoder, status).get())}));

        // Removed: later notifications are no longer delivered to it.
        zone.RemoveAsyncCallback(kGroup3, &RecordData);
        link.Inject(status);
        EXPECT_TRUE(link.WaitIdle(1000));
        EXPECT_EQ(Recorder::Data().Count(), 1u);
    }  // the registry drops the zone (and its monitor) before the manager goes
}

namespace {
// A callback that calls into the library (takes the library lock) while its
// zone is being destroyed on another thread.
struct ReentrantCallback {
    static inline std::atomic<bool> entered{false};
    static inline std::atomic<bool> gotLock{false};

    static bool Call(const CVAsyncData*)
    {
        entered = true;
        // Give the destroying thread time to be inside DestroyZone.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        LibraryLock& lock = ZoneRegistry::Instance().Lock();
        // Bounded, so that a wait made under the lock shows as a failure
        // instead of hanging the test.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            if (lock.try_lock()) {
                gotLock = true;
                lock.unlock();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};
} // namespace

// A live zone, active, whose one callback's monitor sits on a scripted link
// of the test's own.
struct ActiveZoneWithCallback {
    ScriptedLink link;
    ScriptedMediator mediator{&link};
    KynetSocketManager manager{ZoneMonitor::kLibraryAddress, &mediator};
    FakeBackEnds fakes;
    ZoneRegistry& registry = ZoneRegistry::Instance();
    uint32_t handle = 0;
    bool ready = false;

    explicit ActiveZoneWithCallback(CVDataCallback callback)
    {
        registry.SetMonitorFactory(ZoneMonitorAdapter::Factory(&manager));
        handle = registry.CreateZone(DriverSettings(1, 1), "sp1", true);
        CVZoneImp& zone = *registry.FindZone(&handle);
        registry.SetActiveZone(&zone);
        ready = zone.RegisterAsyncCallback(kGroup3, callback) && zone.ActivateZone();
    }
};

TEST(ZoneMonitorWiring, DestroyingAZoneWhileItsCallbackRunsLetsTheCallbackCallTheLibrary)
{
    ActiveZoneWithCallback live(&ReentrantCallback::Call);
    ASSERT_TRUE(live.ready);
    ZoneRegistry& registry = live.registry;
    ReentrantCallback::entered = false;
    ReentrantCallback::gotLock = false;

    live.link.Inject(ProductEvent(4, {1, 0, 1, 0, 5}));
    for (int i = 0; i < 200 && !ReentrantCallback::entered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(ReentrantCallback::entered);
    std::thread destroyer([&] { EXPECT_EQ(registry.DestroyZone(&live.handle), rc::Success); });
    destroyer.join();
    // The destroy waited for the callback, and the callback reached the lock.
    EXPECT_TRUE(ReentrantCallback::gotLock);
    EXPECT_EQ(registry.FindZone(&live.handle), nullptr);
}

namespace {
// A callback that destroys the zone it belongs to.
struct SelfDestroying {
    static inline const uint32_t* handle = nullptr;
    static inline std::atomic<uint32_t> code{0};
    static inline std::atomic<int> calls{0};
    static bool Call(const CVAsyncData*)
    {
        if (++calls == 1) code = ZoneRegistry::Instance().DestroyZone(handle);
        return true;
    }
};
} // namespace

TEST(ZoneMonitorWiring, ACallbackCannotDestroyItsOwnZone)
{
    SelfDestroying::code = 0;
    SelfDestroying::calls = 0;
    ActiveZoneWithCallback live(&SelfDestroying::Call);
    ASSERT_TRUE(live.ready);
    SelfDestroying::handle = &live.handle;
    live.link.Inject(ProductEvent(4, {1, 0, 1, 0, 5}));
    live.link.Inject(ProductEvent(4, {1, 0, 2, 0, 5}));
    for (int i = 0; i < 400 && SelfDestroying::calls < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Refused from its own delivery: the zone and its monitor stay and go on delivering.
    EXPECT_EQ(SelfDestroying::code, rc::UnsupportedOperation);
    EXPECT_EQ(SelfDestroying::calls, 2);
    EXPECT_NE(live.registry.FindZone(&live.handle), nullptr);
    EXPECT_EQ(live.registry.DestroyZone(&live.handle), rc::Success);
}
