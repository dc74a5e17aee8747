/*
 * Runs device queries of a session against a test link whose responder builds the answers. The
 * single-node test reads replies through a handler and through plain output buffers; the group
 * test lets several sources answer one request and collects them by source address. Its last part
 * checks that a timed query on a single node reaches the handler as an error without anything
 * being sent.
 */
#include "CVQueryHandler.h"
#include "KynetSession.h"
#include "PeerPackets.h"
#include "ProductTypes.h"
#include "stack/core/tests/AnswerTimeout.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ky::test {
namespace {

// Lays out a reply of 36 bytes: the sub-kind high byte first in bytes 3 to 6, the version in 9 to
// 11 and the name in the last 24. A longer name is cut and fills its field without a closing zero.
Bytes DeviceInfo(uint8_t family, uint8_t letter, uint32_t subKind, const char* name, size_t nameBytes = 24) {
    Bytes body(36, 0);
    body[0] = family, body[1] = 1, body[2] = letter;
    body[3] = static_cast<uint8_t>(subKind >> 24), body[4] = static_cast<uint8_t>(subKind >> 16);
    body[5] = static_cast<uint8_t>(subKind >> 8), body[6] = static_cast<uint8_t>(subKind);
    body[9] = 2, body[10] = 1, body[11] = 0;
    std::memcpy(body.data() + 12, name, std::min(std::strlen(name), nameBytes));
    return body;
}

using DeviceQueryTest = SessionFixture;

TEST_F(DeviceQueryTest, OneNodeAnswersItsDeviceInformation) {
    KynetSession session(kNode, 0, &manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    link.SetResponder([](const Bytes& r) {
        return std::vector<Bytes>{CoreReply(Target(r), 0, 1, DeviceInfo(2, 'H', 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"))};
    });
    CVQueryHandler handler;
    EXPECT_EQ(session.TxQueryDeviceRequest(handler), rc::Success);
    ASSERT_EQ(handler.GetDevices().size(), 1u);
    const CVNodeRecord& node = handler.GetDevices().at(kNode);
    EXPECT_EQ(node.productType, product::TQ32);
    EXPECT_STREQ(node.version, "2.1.0");
    // Of 26 letters 24 fit the reply, and the record keeps 23 and a closing zero.
    EXPECT_STREQ(node.name, "ABCDEFGHIJKLMNOPQRSTUVW");

    uint8_t first[3], second[3];
    uint32_t value = 0;
    char name[10];
    EXPECT_EQ(session.TxDeviceInfoRequest(first, value, second, name, sizeof name), rc::Success);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(second[0], 2);
    EXPECT_STREQ(name, "ABCDEFGHI");

    // 20 bytes are fewer than the 36 of the full reply. The direct request reports that as a
    // result code, while the handler query succeeds and simply records no device.
    link.SetResponder([](const Bytes& r) { return std::vector<Bytes>{CoreReply(Target(r), 0, 1, Bytes(20, 1))}; });
    EXPECT_EQ(session.TxDeviceInfoRequest(first, value, second, name, sizeof name), rc::UnexpectedValue);
    CVQueryHandler none;
    EXPECT_EQ(session.TxQueryDeviceRequest(none), rc::Success);
    EXPECT_TRUE(none.GetDevices().empty());
}

TEST_F(DeviceQueryTest, GroupQueryCollectsEveryAnswerForItsTime) {
    KynetSession group(0x80FFFFFF, 0, &manager);
    link.SetResponder([](const Bytes& r) {
        EXPECT_EQ(r.size(), 17u);  // a basic request: command 0 only
        // The nodes answer a query to all nodes on that group address.
        return std::vector<Bytes>{CoreReply(Target(r), 0, 1, DeviceInfo(1, 0x40, 0, "first"), 0x201, 0x80FFFFFF),
                                  CoreReply(Target(r), 0, 1, DeviceInfo(1, 0x47, 0, "second"), 0x202, 0x80FFFFFF),
                                  CoreReply(Target(r), 0, 1, DeviceInfo(3, 'C', 0, "again"), 0x201, 0x80FFFFFF)};
    });
    CVQueryHandler handler;
    EXPECT_EQ(group.TxQueryRequest(handler, 1), rc::Success);
    const auto& devices = handler.GetDevices();
    // Three answers from two sources: the second one from 0x201 does not replace the first, whose
    // name stays.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices.at(0x201).productType, product::Sorvik);
    EXPECT_STREQ(devices.at(0x201).name, "first");
    EXPECT_EQ(devices.at(0x202).productType, product::Lumeth);

    // A single node cannot be asked for a timed query: its handler hears status 0.
    struct Errors : KynetQueryHandler {
        // Not 0 at the start, so a status of 0 can only come from the callback.
        uint32_t status = 99;
        void RxQueryError(uint32_t, const KynetQueryStatus& s) override { status = s.status; }
    } errors;
    // Forgets the group request, so a count of 0 proves that the node query sent nothing.
    link.ClearTransmitted();
    KynetSession node(kNode, 0, &manager);
    EXPECT_EQ(node.TxQueryRequest(errors, 1), rc::Success);
    EXPECT_EQ(errors.status, 0u);
    EXPECT_EQ(link.TransmittedCount(), 0u);
}

}  // namespace
}  // namespace ky::test
