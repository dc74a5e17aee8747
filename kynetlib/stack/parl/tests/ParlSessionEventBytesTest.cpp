// The bytes of the events the command-language session sends: its product
// event refinement, with the queued destination and target filled in.
#include "InertActivator.h"
#include "KynetParlSession.h"

#include "stack/core/IKynetTxProtocol.h"
#include "stack/core/PktBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace ky {
namespace {

using Bytes = std::vector<uint8_t>;

struct Sent {
    int kind;
    uint8_t service;
    uint8_t severity;
    uint16_t code;
    uint32_t target;
    Bytes data;
    bool operator==(const Sent&) const = default;
};

class RecordingTx : public IKynetTxProtocol {
public:
    uint32_t SendExtendedRequest(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t, PktBuffer*) override { return 0; }
    uint32_t SendBasicRequest(uint8_t, uint8_t, uint8_t, uint32_t, PktBuffer*) override { return 0; }
    uint32_t SendShortMessage(uint32_t destination, uint8_t, uint8_t service, uint32_t target, PktBuffer* data) override
    {
        destinations.push_back(destination);
        sent.push_back({1, service, 0, 0, target, Copy(data)});
        return 0xFF000000;
    }
    uint32_t SendReply(uint32_t destination, uint8_t, uint8_t service, uint8_t severity, uint16_t code,
                       uint32_t target, PktBuffer* data) override
    {
        destinations.push_back(destination);
        sent.push_back({2, service, severity, code, target, Copy(data)});
        return 0xFF000000;
    }
    uint32_t GetPeerAddress() const override { return 0; }
    uint32_t GetLibraryAddress() const override { return 0; }
    static Bytes Copy(PktBuffer* data)
    {
        Bytes b(data ? data->TotalLength() : 0);
        if (data)
            data->CopyOut(b.data(), b.size());
        return b;
    }
    std::vector<Sent> sent;
    std::vector<uint32_t> destinations;
};

// A command-language session without a line, over the recording transmit
// protocol.
struct SessionUnderTest {
    RecordingTx tx;
    test::InertActivator activator;
    KynetParlSession session {0, nullptr, 0, &activator, &tx};
    IKynetCVEventRefinement& events = session;
};

TEST(ParlSessionEvents, EventBytes)
{
    SessionUnderTest s;
    RecordingTx& tx = s.tx;
    IKynetCVEventRefinement& coder = s.events;
    const uint16_t outputs[] = {2, 5};
    coder.TxGainStatusEvent(0, 0, 0, 3, -6);
    coder.TxInputStatusShortEvent(0, 0, 1, 2, outputs);
    coder.TxOutputsFreeShortEvent(0, 0, 1, outputs);
    coder.TxDisconnectAllShortEvent(0, 0);
    coder.TxAcknowledge(0, 0);
    // An error that no request waits for is dropped, not sent.
    coder.TxEvent(0, 2, 4, 0, nullptr);
    const std::vector<Sent> expected {
        {2, 0x21, 0, 18, 0, {0x00, 0x00, 0x03, 0xFF, 0xFA}},
        {1, 0x21, 0, 0, 0, {0x00, 0x00, 0x08, 0x07, 0x00, 0x01, 0x02, 0x00, 0x02, 0x00, 0x05}},
        {1, 0x21, 0, 0, 0, {0x00, 0x00, 0x08, 0x05, 0xFF, 0xFF, 0x01, 0x00, 0x02}},
        {1, 0x21, 0, 0, 0, {0x00, 0x00, 0x1B, 0x00}},
        {1, 0x20, 0, 0, 0, {}},
    };
    EXPECT_EQ(tx.sent, expected);
}

TEST(ParlSessionEvents, StatusGoesInPartsAndLongListsAreRefused)
{
    SessionUnderTest s;
    RecordingTx& tx = s.tx;
    IKynetCVEventRefinement& coder = s.events;
    uint16_t sources[40];
    for (uint16_t i = 0; i < 40; ++i)
        sources[i] = i;
    coder.TxStatusEvent(0, 0, 40, sources, nullptr);
    ASSERT_EQ(tx.sent.size(), 3u);
    EXPECT_EQ(tx.sent[0].data[0], 17);
    EXPECT_EQ(tx.sent[1].data[0], 17);
    EXPECT_EQ(tx.sent[2].data[0], 6);
    EXPECT_EQ(tx.sent[2].data.size(), 1u + 6 * 4);
    tx.sent.clear();
    coder.TxStatusEvent(0, 5, 40, sources, nullptr); // a target: the first part only
    EXPECT_EQ(tx.sent.size(), 1u);
    tx.sent.clear();
    coder.TxStatusShortEvent(0, 0, 20, sources); // 17 short, the rest as a status event
    ASSERT_EQ(tx.sent.size(), 2u);
    EXPECT_EQ(tx.sent[0].kind, 1);
    EXPECT_EQ(tx.sent[1].kind, 2);
    EXPECT_EQ(tx.sent[1].data[0], 3);
    tx.sent.clear();

    uint16_t many[40] = {};
    EXPECT_EQ(coder.TxInputStatusEvent(0, 0, 1, 40, many), 0xFF020002u);
    EXPECT_TRUE(tx.sent.empty());
}

} // namespace
} // namespace ky
