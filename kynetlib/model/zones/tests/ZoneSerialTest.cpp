// A zone over a real serial line (a pseudo-terminal) to the simulated node,
// through the process's own link owner, socket manager and sessions.
#include "model/zones/CVDiscover.h"
#include "model/zones/ZoneInitialisation.h"
#include "model/zones/ZoneRegistry.h"
#include "PtySerialTransport.h"
#include "SimNode.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/PlatformCommMediator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace ky;

namespace {
constexpr uint32_t kNode = 0x00000105;
// Used both in the name of the environment variable, CORVANE_COM43, and as the method's comID. The
// two must agree, or the port won't lead to the pseudo-terminal.
constexpr uint16_t kComPort = 43;
} // namespace

// Opens a kept serial zone, then pings, reads and writes the simulated node over the real stack,
// and checks that the link closes only when the zone is destroyed.
TEST(ZoneSerial, KeptOpenZoneReachesTheNode)
{
    simnode::PtySerialTransport line;
    simnode::SimNode node(line, kNode);
    node.SetDeviceName("rack");
    ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), line.SlavePath().c_str(), 1);
    // No fakes are installed here, so the shared registry is cleared of whatever earlier tests
    // left.
    ZoneRegistry::Instance().Reset();

    CVCommMethod method;
    method.settingType = 1;
    method.baud = 115200;
    method.utilityString = "";
    method.keepLinkOpen = 1;
    method.comID = kComPort;
    uint32_t handle = 0;
    uint32_t* out = &handle;
    ASSERT_EQ(InitCommunication(&method, nullptr, nullptr, &out), rc::Success);
    EXPECT_TRUE(PlatformCommMediator::Instance().IsOpen());

    {
        CVDiscover discover(&handle, 1);
        EXPECT_EQ(discover.PingNode(kNode), rc::Success);
        CVNode record;
        const uint32_t r = discover.GetSingleNode(kNode, record, false);
        EXPECT_EQ(r, rc::Success);
        EXPECT_STREQ(record.name, "rack");
        const uint8_t value[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(discover.SetSignalProcessingParameterRequest(kNode, 0, 7, 1, 2, 2, 3, value), rc::Success);
        uint8_t back[6] = {};
        // Reads back with the same selectors as the write, into a zeroed buffer, so matching bytes
        // must have come from the node.
        EXPECT_EQ(discover.GetSignalProcessingParameterRequest(kNode, 0, 7, 1, 2, 2, 3, back), rc::Success);
        // Built from pointer ranges, so all six bytes are compared whatever their values.
        EXPECT_EQ(std::string(back, back + 6), std::string(value, value + 6));
    }
    EXPECT_TRUE(PlatformCommMediator::Instance().IsOpen());  // kept open between calls
    EXPECT_EQ(ZoneRegistry::Instance().DestroyZone(&handle), rc::Success);
    EXPECT_FALSE(PlatformCommMediator::Instance().IsOpen());
    ZoneRegistry::Instance().Reset();
}
