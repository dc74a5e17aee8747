// Virtual-matrix requests over a real serial line (a pseudo-terminal) to the
// simulated node: switch, presets, gain set and get, a silent node.
#include "KynetCorvaneSession.h"
#include "SerialTestRig.h"
#include "stack/core/tests/AnswerTimeout.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ky::test {
namespace {

using simnode::Bytes;
using simnode::SimNode;
using namespace std::chrono_literals;

constexpr uint32_t kNode = 0x00000105;
constexpr uint32_t kVm = 0x80000003;
constexpr uint32_t kLibrary = 0x00FFDFFA;

Bytes Request(uint32_t target, Bytes body) {
    Bytes b = SimNode::Header(kLibrary, kVm, 1, 0x20, 0, target);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(CorvaneVmSerialTest, SwitchPresetsAndGainOverTheSerialLine) {
    simnode::SerialTestRig rig{kNode};
    KynetCorvaneSession vm(kVm, 0, &rig.manager);
    ASSERT_TRUE(vm.IsActive());
    vm.SetReplyTimeout(kAnswerTimeoutMs);
    // Each request goes out on a local address of its own.
    uint32_t local[5] = {};

    const uint16_t outputs[2] = {4, 5};
    EXPECT_EQ(vm.TxExecuteSwitchRequest(2, outputs, 2), rc::Success);
    local[0] = vm.GetLocalAddress();
    EXPECT_EQ(vm.TxExecuteGlobalPresetRequest(7), rc::Success);
    local[1] = vm.GetLocalAddress();
    const uint16_t presets[1] = {3};
    EXPECT_EQ(vm.TxExecuteLocalPresetsRequest(presets, 1), rc::Success);
    local[2] = vm.GetLocalAddress();
    const uint16_t channels[1] = {9};
    EXPECT_EQ(vm.TxGainRequest(channels, 1, 0, 1, -12), rc::Success);
    local[3] = vm.GetLocalAddress();
    uint16_t gain = 0;
    EXPECT_EQ(vm.TxGetGainRequest(9, 1, gain), rc::Success);
    local[4] = vm.GetLocalAddress();
    EXPECT_EQ(static_cast<int16_t>(gain), -12);
    EXPECT_EQ(rig.node.Gain(1, 9), 0xFFF4);

    ASSERT_TRUE(rig.node.WaitRequests(5, std::chrono::milliseconds(kAnswerTimeoutMs)));
    const std::vector<Bytes> expected = {
        Request(local[0], {0, 0, 1, 0, 2, 0, 2, 0, 4, 0, 5}),
        Request(local[1], {3, 0, 7}),
        Request(local[2], {4, 0, 0, 0, 1, 0, 3}),
        Request(local[3], {12, 0, 1, 0xFF, 0xF4, 1, 0, 9}),
        Request(local[4], {13, 1, 0, 9}),
    };
    EXPECT_EQ(rig.node.Requests(), expected);

    // A refused request puts nothing on the line; a silent node times out.
    EXPECT_EQ(vm.TxExecuteGlobalPresetRequest(64), rc::BadValue);
    rig.node.SetMode(SimNode::Mode::Silent);
    vm.SetReplyTimeout(100);
    EXPECT_EQ(vm.TxGetGainRequest(9, 1, gain), rc::Timeout);
    // The request reached the node, perhaps only after the time-out.
    ASSERT_TRUE(rig.node.WaitRequests(6, std::chrono::milliseconds(kAnswerTimeoutMs)));
    EXPECT_EQ(rig.node.Requests().size(), 6u);
}

}  // namespace
}  // namespace ky::test
