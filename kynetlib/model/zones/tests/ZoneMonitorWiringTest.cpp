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
