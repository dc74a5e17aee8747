/*
 * Feeds hand-made event bytes to CorvaneEventDecoder and compares the handler calls it makes,
 * written as text by RecordingEventHandler, with the expected lines. Status runs one event on a
 * fresh recorder, so table cases cannot influence each other. One table covers well-formed events
 * and the choice by severity and code; the other covers counts larger than the data and events cut
 * short. An empty expected list means that no handler call was made, which differs from an
 * \"Unhandled\" line.
 */
#include "CorvaneEventDecoder.h"
#include "RecordingEventHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ky::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;
// Appears in decimal, 261, in the expected text of the slave events.
constexpr uint32_t kSource = 0x00000105;

Events Status(uint8_t severity, uint16_t code, const Bytes& data) {
    RecordingEventHandler h;
    // An empty vector is passed as a null pointer with length 0, so cases without data also check
    // that the decoder copes with null.
    CorvaneEventDecoder::DecodeStatus(&h, kSource, 0x00FFDFFA, 1, 0x21, severity, code,
                                      static_cast<uint32_t>(data.size()), data.empty() ? nullptr : data.data());
    return h.Events();
}

// The same code 27 goes through three services: 0x21 acknowledges and then decodes it as an event,
// while 0x22 ignores it. The recorder gathers calls, so it must be cleared between steps.
TEST(CorvaneEventDecoder, ShortMessagesByService) {
    RecordingEventHandler h;
    CorvaneEventDecoder::DecodeShortMessage(&h, kSource, 0, 1, 0x20, 0, 0, 0, nullptr);
    EXPECT_EQ(h.Events(), Events{"Acknowledge"});
    h.Clear();
    CorvaneEventDecoder::DecodeShortMessage(&h, kSource, 0, 1, 0x21, 0, 27, 0, nullptr);
    // The extra parentheses are needed because the macro would split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(h.Events(), (Events{"Acknowledge", "DisconnectAll"}));
    h.Clear();
    CorvaneEventDecoder::DecodeShortMessage(&h, kSource, 0, 1, 0x22, 0, 27, 0, nullptr);
    EXPECT_TRUE(h.Events().empty());
    // Without a handler nothing happens (and nothing crashes).
    CorvaneEventDecoder::DecodeShortMessage(nullptr, kSource, 0, 1, 0x21, 0, 27, 0, nullptr);
}

// Values differ within a case so that swapped fields show up. Multi-byte numbers are big-endian:
// 01 02 reads as 258, and the gain bytes FF FA read as the signed value -6. A local preset counts
// pairs, so count 1 yields two numbers. Codes such as 1, 3 and 7 must stay silent, while 33 and 42
// must be reported as unhandled.
TEST(CorvaneEventDecoder, EventsTakenApartWithTheirValues) {
    struct Case {
        uint8_t severity;
        uint16_t code;
        Bytes data;
        Events expected;
    } cases[] = {
        {0, 2, {0, 0, 7, 1, 0, 0x01, 0x02, 0, 9}, {"VMHeartbeat 2 7:1 258:0"}},  // ninth byte ignored
        {0, 4, {1, 0, 5, 0xFF, 0xFF}, {"MasterStatus 65535 5"}},
        {0, 4, {2, 0, 5, 0xFF, 0xFF, 0, 1, 0, 2}, {}},
        {0, 5, {1, 0, 5, 0, 9}, {"SlaveStatus 261 9 5"}},
        {0, 6, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 9, 9, 9, 9, 0, 6, 7, 0, 0, 1, 0}, {"MatrixInfo 1 2 3 4 5 6 7 256"}},
        {0, 8, {0, 3, 2, 0, 1, 0, 2}, {"MasterInputStatus 3 2 [1 2]"}},
        {0, 9, {0, 3, 1, 0, 4}, {"SlaveInputStatus 261 3 1 [4]"}},
        {0, 11, {5, 2, 0, 10, 0, 11}, {"Slots 1 5 2 [10 11]"}},
        {0, 13, {1, 0, 2, 0, 3}, {"KeyMapping 1 2 3"}},
        {0, 14, {1, 2, 0, 9, 0, 1, 0, 2}, {"LinkTable 1 9 2 [1 2]"}},
        {0, 15, {1, 2, 0, 3, 0, 4, 1, 0, 5}, {"TrivantNodeState 1 2 3 4 1 [5]"}},
        {0, 16, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}, {"TrivantMetrics 1 2 3 4 5 6"}},
        {0, 17, {1, 0, 2, 0, 3, 'a', 'b'}, {"NamespaceElement 1 2 3 'ab'"}},
        {0, 18, {0, 0, 3, 0xFF, 0xFA}, {"GainStatus 3 0 -6"}},
        {0, 20, {0, 1, 0, 2, 9, 1, 0, 7}, {"VMInputOutput 1 1 2 1 [7]"}},
        {0, 21, {1, 0, 2, 3, 4, 0, 5, 0, 0, 0, 6}, {"SPSettings 1 5 2 3 4 6"}},
        {0, 22, {1, 9, 9, 2, 0, 1, 0, 2}, {"AvailablePresets 1 2 [1 2]"}},
        {0, 23, {0, 1, 0, 2, 9, 9, 1, 9, 9, 0, 3, 0, 4}, {"LocalPreset 1 2 1 [3 4]"}},
        {0, 24, {0, 1, 0, 2, 0, 3, 0, 4}, {"Replication 1 2 3 4"}},
        {0, 26, {0, 1, 0, 2, 'x', 'y'}, {"ElementBinding 1 2 'xy'"}},
        {0, 27, {}, {"DisconnectAll"}},
        {0, 28, {0, 4}, {"ChangeToAll 4"}},
        {0, 0, {}, {"Unhandled 0 0"}},
        {0, 1, {}, {}}, {0, 3, {}, {}}, {0, 7, {}, {}}, {0, 25, {}, {}}, {0, 40, {}, {}}, {0, 41, {}, {}},
        {0, 33, {}, {"Unhandled 0 33"}},
        {0, 42, {}, {"Unhandled 0 42"}},
        {1, 1, {}, {"Warning 1"}}, {1, 5, {}, {"Warning 5"}}, {1, 6, {}, {"Unhandled 1 6"}},
        {2, 1, {}, {"Error 1"}}, {2, 14, {}, {"Error 14"}}, {2, 15, {}, {"Unhandled 2 15"}},
        {3, 7, {}, {"Unhandled 3 7"}}, {255, 1, {}, {"Unhandled 255 1"}},
    };
    // The severity is cast to int because a uint8_t would be printed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(Status(c.severity, c.code, c.data), c.expected) << int(c.severity) << "/" << c.code;
    // The table holds only the edges of the error range, 1, 14 and the unhandled 15; this covers
    // each code between them.
    for (uint16_t code = 1; code <= 14; ++code)
        EXPECT_EQ(Status(2, code, {}), Events{"Error " + std::to_string(code)});
}

// An announced count may exceed the data, and then only whole entries count: LocalPreset announces
// 90 pairs but has 6 bytes left, giving one 4-byte pair and two ignored bytes. Missing list
// entries still produce an event with a smaller count, even zero, whereas missing fixed fields
// suppress it: code 6 is dropped at 20 bytes because its last field ends at byte 21.
TEST(CorvaneEventDecoder, CountsAreBoundedByTheBytesReceived) {
    struct Case {
        uint16_t code;
        Bytes data;
        Events expected;
    } cases[] = {
        {8, {0, 3, 200, 0, 1, 0}, {"MasterInputStatus 3 1 [1]"}},  // 200 announced, one whole entry
        {10, {5, 255}, {"Slots 0 5 0 []"}},
        {14, {1, 99, 0, 9, 0, 1}, {"LinkTable 1 9 1 [1]"}},
        {15, {1, 2, 0, 3, 0, 4, 250}, {"TrivantNodeState 1 2 3 4 0 []"}},
        {19, {0, 1, 0, 2, 9, 120, 0, 7, 0}, {"VMInputOutput 0 1 2 1 [7]"}},
        {22, {1, 9, 9, 77, 0, 1}, {"AvailablePresets 1 1 [1]"}},
        {23, {0, 1, 0, 2, 9, 9, 90, 9, 9, 0, 3, 0, 4, 0, 5}, {"LocalPreset 1 2 1 [3 4]"}},
        // Too short for their fixed fields: dropped.
        {4, {1, 0, 5}, {}}, {6, Bytes(20, 1), {}}, {8, {0, 3}, {}}, {13, {1, 0}, {}}, {16, Bytes(10, 0), {}},
        {17, {1, 0, 2, 0}, {}}, {18, {0, 0, 3, 0xFF}, {}}, {21, Bytes(10, 0), {}}, {24, Bytes(7, 0), {}},
        {26, {0, 1, 0}, {}}, {28, {4}, {}},
        {2, {0, 0, 7}, {"VMHeartbeat 0"}},
    };
    // Severity 0 throughout, since the bounded lists belong to those events.
    for (const Case& c : cases) EXPECT_EQ(Status(0, c.code, c.data), c.expected) << c.code;
}

}  // namespace
}  // namespace ky::test
