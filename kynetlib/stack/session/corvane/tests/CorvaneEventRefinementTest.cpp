// The sending side of the product events: the packets each operation puts
// on the link, and a round trip of the events through the event decoding.
#include "CorvaneEventDecoder.h"
#include "ProductPackets.h"
#include "RecordingEventHandler.h"
#include "stack/core/PktBuffer.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ky::test {
namespace {

using Session = KynetCorvaneSession;

// What the link saw of one packet: class, service, kind, target, then the
// bytes from the status (or command) byte on.
struct Seen {
    uint8_t protocolClass, service, kind;
    uint32_t target;
    // For a status packet this is the severity, the code's high and low bytes, the data length and
    // then the data. It is empty for an acknowledge, whose packet ends right after byte 15.
    Bytes body;
    bool operator==(const Seen& o) const {
        return protocolClass == o.protocolClass && service == o.service && kind == o.kind && target == o.target &&
               body == o.body;
    }
};
// GoogleTest prints a differing packet through this operator. The bytes are cast to int because a
// stream would show a uint8_t as a character. Service, kind and target come out in hex, the body
// in decimal.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    os << int(s.protocolClass) << "/" << std::hex << int(s.service) << "/" << int(s.kind) << " to " << s.target
       << std::dec << " [";
    for (uint8_t b : s.body) os << " " << int(b);
    return os << " ]";
}

// Status(2, 7, 0, 18, {0, 0, 3, 0xFF, 0xFA}) gives the body 0, 0, 18, 5, 0, 0, 3, 255, 250. The
// length is a single byte, so the data must stay below 256 bytes; the largest used here is 69.
Seen Status(uint8_t kind, uint32_t target, uint8_t severity, uint16_t code, Bytes data = {}) {
    Bytes body{severity, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code),
               static_cast<uint8_t>(data.size())};
    body.insert(body.end(), data.begin(), data.end());
    return {1, 0x21, kind, target, body};
}
// A count byte, then n pairs of source and output, two bytes each with the high byte first. A free
// output is 0xFFFF: Entries(117, 3, true) is 3, then 0 117 255 255, 0 118 255 255 and 0 119 255
// 255.
Bytes Entries(uint16_t from, int n, bool freeOutputs, uint16_t outputFrom = 0) {
    Bytes b{static_cast<uint8_t>(n)};
    for (int i = 0; i < n; ++i) {
        const uint16_t s = static_cast<uint16_t>(from + i);
        const uint16_t o = freeOutputs ? 0xFFFF : static_cast<uint16_t>(outputFrom + i);
        b.insert(b.end(), {static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s), static_cast<uint8_t>(o >> 8),
                           static_cast<uint8_t>(o)});
    }
    return b;
}
Bytes StringPart(uint16_t index, uint16_t count, const std::string& text) {
    // The first four bytes are the arguments 1, 2 and 3 that both string rows pass, the last of
    // them two bytes wide. The high bytes of index and count are fixed at 0, so the helper serves
    // values below 256.
    Bytes b{1, 2, 0, 3, 0, static_cast<uint8_t>(index), 0, static_cast<uint8_t>(count)};
    b.reserve(b.size() + text.size() + 1);
    for (char ch : text) b.push_back(static_cast<uint8_t>(ch));
    // Every part ends in its own zero, not just the last one, so a full part is 8 + 60 + 1 = 69
    // bytes.
    b.push_back(0);
    return b;
}

struct EventCase {
    const char* what;
    std::function<void(Session&)> send;
    // The complete list in sending order: a packet too many fails the case as well, and an empty
    // list demands that nothing was sent.
    std::vector<Seen> seen;
};

struct CorvaneEventRefinementTest : SessionFixture {
    std::vector<Seen> Sent() {
        std::vector<Seen> seen;
        // Fixed offsets: a packet shorter than 16 bytes would put the start of the body past its
        // end, so this fits only packets with a full header.
        for (const Bytes& p : link.Transmitted())
            seen.push_back({p[9], p[10], p[11], Target(p), Bytes(p.begin() + 16, p.end())});
        return seen;
    }
};

TEST_F(CorvaneEventRefinementTest, PacketsOfEachOperation) {
    std::vector<uint16_t> sources;
    // Running numbers from 100 to 139 let a row name the start of each packet by its first number:
    // after two packets of 17 the third starts at 134 and holds the 6 that remain.
    for (uint16_t i = 0; i < 40; ++i) sources.push_back(static_cast<uint16_t>(100 + i));
    std::vector<uint16_t> outputs(sources.begin(), sources.end());
    const std::string text(130, 'x');
    // Status lists are cut at 17 pairs, and the target decides what follows. The short event of 20
    // sends 17 to target 7 as kind 1 and the other 3 as kind 2 to target 0. The event of 40 to
    // target 0 sends 17, 17 and 6, but to target 5 just the first 17.
    const std::vector<EventCase> cases = {
        {"short event without data", [](Session& s) { s.TxShortEvent(0, 7, 0, 4, nullptr); },
         {Status(1, 7, 0, 4)}},
        {"acknowledge", [](Session& s) { s.TxAcknowledge(0, 7); }, {{1, 0x20, 1, 7, {}}}},
        {"status short event of 20", [&](Session& s) { s.TxStatusShortEvent(0, 7, 20, sources.data()); },
         {Status(1, 7, 0, 4, Entries(100, 17, true)), Status(2, 0, 0, 4, Entries(117, 3, true))}},
        {"status event of 40 to all", [&](Session& s) { s.TxStatusEvent(0, 0, 40, sources.data(), outputs.data()); },
         {Status(2, 0, 0, 4, Entries(100, 17, false, 100)), Status(2, 0, 0, 4, Entries(117, 17, false, 117)),
          Status(2, 0, 0, 4, Entries(134, 6, false, 134))}},
        {"status event of 40 to one", [&](Session& s) { s.TxStatusEvent(0, 5, 40, sources.data(), nullptr); },
         {Status(2, 5, 0, 4, Entries(100, 17, true))}},
        {"string data of 130", [&](Session& s) { s.TxStringDataEvent(0, 7, 1, 2, 3, text.c_str(), 130); },
         {Status(2, 7, 0, 39, StringPart(0, 3, text.substr(0, 60))),
          Status(2, 7, 0, 39, StringPart(1, 3, text.substr(60, 60))),
          Status(2, 7, 0, 39, StringPart(2, 3, text.substr(120)))}},
        {"empty string data", [&](Session& s) { s.TxStringDataEvent(0, 7, 1, 2, 3, nullptr, 0); },
         {Status(2, 7, 0, 39, StringPart(0, 1, ""))}},
        {"gain status", [](Session& s) { s.TxGainStatusEvent(0, 7, 0, 3, -6); },
         {Status(2, 7, 0, 18, {0, 0, 3, 0xFF, 0xFA})}},
        {"gain status short", [](Session& s) { s.TxGainStatusShortEvent(0, 7, 1, 3, 2); },
         {Status(1, 7, 0, 18, {1, 0, 3, 0, 2})}},
        {"input status", [](Session& s) {
             const uint16_t out[2] = {1, 2};
             s.TxInputStatusEvent(0, 7, 3, 2, out);
         },
         {Status(2, 7, 0, 8, {0, 3, 2, 0, 1, 0, 2})}},
        {"outputs free", [](Session& s) {
             // Shares code 8 and its layout with the input status above; 0xFFFF in place of the
             // input number is what marks the outputs as free.
             const uint16_t out[1] = {4};
             s.TxOutputsFreeShortEvent(0, 7, 1, out);
         },
         {Status(1, 7, 0, 8, {0xFF, 0xFF, 1, 0, 4})}},
        {"gain status x of 20 pairs to all", [&](Session& s) {
             s.TxGainStatusXShortEvent(0, 0, 9, 20, sources.data(), outputs.data());
         },
         {Status(1, 0, 0, 29, [&] {
              Bytes b = Entries(100, 16, false, 100);
              b[0] = 16;
              // The extra byte goes in front of the count, giving 9, 16 and then the pairs. With
              // it a packet holds 16 pairs here, not 17, and the other 4 of the 20 follow from
              // 116.
              b.insert(b.begin(), 9);
              return b;
          }()),
          Status(1, 0, 0, 29, [&] {
              Bytes b = Entries(116, 4, false, 116);
              b.insert(b.begin(), 9);
              return b;
          }())}},
        {"slave status", [](Session& s) { s.TxSlaveStatusEvent(0, 7, 5, 6); },
         {Status(2, 7, 0, 5, {1, 0, 5, 0, 6})}},
        {"change to all short", [](Session& s) { s.TxChangeToAllShortEvent(0, 7, 0x0102); },
         {Status(1, 7, 0, 28, {1, 2})}},
        {"disconnect all", [](Session& s) { s.TxDisconnectAllEvent(0, 7); }, {Status(2, 7, 0, 27)}},
        {"override flags", [](Session& s) { s.TxOverrideVMFlagsEvent(0, 7, 0x0304); },
         {Status(2, 7, 0, 40, {3, 4})}},
        {"warning sync time-out", [](Session& s) { s.TxWarningSyncTimeout(0, 7); }, {Status(2, 7, 1, 5)}},
        {"error slave time-out", [](Session& s) { s.TxErrorSlaveTimeout(0, 7); }, {Status(2, 7, 2, 10)}},
        {"bad packet through the core error", [](Session& s) { s.TxErrorBadPacket(0, 7); }, {Status(2, 7, 2, 5)}},
        {"request failed through the core error", [](Session& s) { s.SendCoreError2(0, 7); },
         {Status(2, 7, 2, 2)}},
        {"entry list request", [](Session& s) {
             const uint8_t entries[4] = {1, 2, 3, 4};
             s.TxEntryListRequest(0, 7, 99, 1, entries);
         },
         {{1, 0x20, 0, 7, {0, 0, 1, 1, 2, 3, 4}}}},
        // Never cut: a list that does not fit one packet sends nothing.
        {"input status of 34", [&](Session& s) {
             // The result has to be checked inside the call, since send returns nothing. The list
             // would need 3 + 2 * 34 = 71 data bytes.
             EXPECT_EQ(s.TxInputStatusShortEvent(0, 7, 1, 34, sources.data()), rc::BadValue);
         },
         {}},
        {"name space text of 65", [&](Session& s) {
             EXPECT_EQ(s.TxNamespaceElementEvent(0, 7, 1, 2, 3, std::string(65, 'n').c_str()), rc::BadValue);
         },
         {}},
    };
    KynetCorvaneSession session(kNode, 0, &manager);
    for (const EventCase& c : cases) {
        // One session serves all rows, so the packets of the row before must go first or they
        // would be counted again.
        link.ClearTransmitted();
        c.send(session);
        EXPECT_EQ(Sent(), c.seen) << c.what;
    }
    // Destination 0 is the peer; another destination is kept.
    link.ClearTransmitted();
    session.TxDisconnectAllEvent(0x00000777, 7);
    // If nothing was sent, at() throws and the test fails, where an index would read past the
    // list.
    const Bytes p = link.Transmitted().at(0);
    EXPECT_EQ(Bytes(p.begin() + 5, p.begin() + 9), (Bytes{0, 0, 7, 0x77}));
}

// The events the refinement lays out are the ones the decoding reads.
TEST_F(CorvaneEventRefinementTest, RoundTripThroughTheDecoding) {
    KynetCorvaneSession session(kNode, 0, &manager);
    const uint16_t outputs[2] = {4, 5};
    const uint16_t ids[2] = {0x0100, 0x0200};  // as held: wire order on this host
    session.TxInputStatusEvent(0, 7, 3, 2, outputs);
    // The negative value checks that the sign survives the two wire bytes, 0xFF 0xFD.
    session.TxGainStatusEvent(0, 7, 1, 9, -3);
    session.TxSlaveStatusEvent(0, 7, 2, 8);
    session.TxIOSlotsEvent(0, 7, 6, 2, ids);
    session.TxNamespaceElementEvent(0, 7, 1, 0x0200, 0x0300, "Name");
    session.TxChangeToAllEvent(0, 7, 0x0500);
    session.TxErrorInvalidNamespace(0, 7);
    RecordingEventHandler handler;
    // The header fields are taken apart by hand: severity at 16, the code from 17 and 18, the
    // length at 19 and the data from 20 on.
    for (const Bytes& p : link.Transmitted())
        CorvaneEventDecoder::DecodeStatus(&handler, kNode, kLibrary, p[9], p[10], p[16],
                                          static_cast<uint16_t>(p[17] << 8 | p[18]), p[19], p.data() + 20);
    // The handler reports arguments in its own order: the gain event sent as 1, 9, -3 is read back
    // as 9 1 -3. Identifiers handed over in wire order come back as plain numbers, 0x0500 as 5.
    EXPECT_EQ(handler.Events(),
              (std::vector<std::string>{"MasterInputStatus 3 2 [4 5]", "GainStatus 9 1 -3", "SlaveStatus 261 8 2",
                                        "Slots 0 6 2 [1 2]", "NamespaceElement 1 2 3 'Name'", "ChangeToAll 5",
                                        "Error 6"}));
}

}  // namespace
}  // namespace ky::test
