#pragma once
// Product packets a simulated node sends to the library over the scripted
// link, and a fixture that checks what a request put on the link.
#include "KynetCorvaneSession.h"
#include "stack/session/tests/PeerPackets.h"

#include <functional>
#include <vector>

namespace ky::test {

// A product reply or status (kind 2, service 0x21) from the node.
inline Bytes ProductReply(uint32_t target, uint8_t severity, uint16_t code, const Bytes& data = {},
                          uint32_t source = kNode) {
    Bytes b = Header(source, kLibrary, 1, 0x21, 2, target);
    b.push_back(severity);
    b.push_back(static_cast<uint8_t>(code >> 8));
    b.push_back(static_cast<uint8_t>(code));
    b.push_back(static_cast<uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
inline Bytes ProductAck(uint32_t target, uint32_t source = kNode) {
    return Header(source, kLibrary, 1, 0x20, 1, target);
}
// The request's destination: a virtual matrix answers as itself.
inline uint32_t Destination(const Bytes& packet) {
    return static_cast<uint32_t>(packet[5]) << 24 | static_cast<uint32_t>(packet[6]) << 16 |
           static_cast<uint32_t>(packet[7]) << 8 | packet[8];
}
// The answer to a request, from whom it was sent to.
inline Bytes AnswerTo(const Bytes& request, uint8_t severity, uint16_t code, const Bytes& data = {}) {
    return ProductReply(Target(request), severity, code, data, Destination(request));
}
// The packet from its command byte (request) or status byte (reply) on.
inline Bytes Body(const Bytes& packet) { return Bytes(packet.begin() + 16, packet.end()); }

using Answers = std::function<std::vector<Bytes>(const Bytes& request)>;
// Every request acknowledged.
inline Answers AckAll() {
    return [](const Bytes& r) { return std::vector<Bytes>{ProductAck(Target(r), Destination(r))}; };
}
// Every request answered with one reply of code `code` and data `data`.
inline Answers ReplyWith(uint16_t code, Bytes data) {
    return [code, data](const Bytes& r) { return std::vector<Bytes>{AnswerTo(r, 0, code, data)}; };
}

// One request over the scripted link: what it sends, what it returns.
struct RequestCase {
    const char* what;
    uint32_t address;  // of the session
    Answers answer;    // null: silence
    std::function<uint32_t(KynetCorvaneSession&)> call;
    uint32_t result;
    std::vector<Bytes> sent;  // bodies of the packets put on the link, in order
};

struct ProductRequestTest : SessionFixture {
    void Run(const std::vector<RequestCase>& cases) {
        for (const RequestCase& c : cases) {
            link.WaitIdle(500);
            link.ClearTransmitted();
            link.SetResponder(c.answer ? c.answer : Answers([](const Bytes&) { return std::vector<Bytes>{}; }));
            KynetCorvaneSession session(c.address, 0, &manager);
            session.SetReplyTimeout(c.answer ? 500 : 60);
            EXPECT_EQ(c.call(session), c.result) << c.what;
            std::vector<Bytes> bodies;
            for (const Bytes& p : link.Transmitted()) bodies.push_back(Body(p));
            EXPECT_EQ(bodies, c.sent) << c.what;
        }
        link.SetResponder(nullptr);
    }
};

}  // namespace ky::test
