/*
 * Builds event packets, runs them through a decoder and turns the records into text, so that tests
 * can compare whole records as strings. A null record becomes the empty string, which keeps it
 * apart from a record that ToString could not write.
 */
#pragma once
// Test helpers (not shipped): packets as a node sends them, and the text form
// of what the decoder makes of them.
#include "AsyncRecordText.h"
#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"
#include "model/monitor/AsyncRecordDecoder.h"
#include "stack/core/tests/PacketBuilder.h"

#include <string>
#include <vector>

namespace ky::test {

using Bytes = std::vector<uint8_t>;

inline std::string Text(const CVAsyncData* record)
{
    if (!record) return "";
    char buffer[2048];
    return ToString(*record, buffer, sizeof buffer) ? std::string(buffer) : std::string("<no text>");
}

// The cast is not checked: the record must be non-null and its dataType must match, here and in
// ErrorOf.
inline const CVAsyncUpdate& UpdateOf(const AsyncRecordPtr& r) { return *static_cast<const CVAsyncUpdate*>(r->data); }
inline const CVAsyncError& ErrorOf(const AsyncRecordPtr& r) { return *static_cast<const CVAsyncError*>(r->data); }

inline AsyncRecordPtr DecodeOne(AsyncRecordDecoder& decoder, const Bytes& packet)
{
    return decoder.Decode(packet.data(), packet.size());
}

constexpr uint32_t kNode = 0x00123456;
constexpr uint32_t kGroup3 = 0x80000003;
constexpr uint32_t kLibrarySession = 0xFFDFFA07;

// Product-class information event (severity 0) to a group.
inline Bytes ProductEvent(uint16_t code, const Bytes& data, uint32_t destination = kGroup3, uint8_t kind = 2)
{
    return kind == 2 ? PacketBuilder::Reply(kNode, destination, 1, 0x21, 0, 0, code, data)
                     : [&] {
                           // Other kinds are put together by hand: a zero byte, the code with its
                           // high byte first (27 becomes 0, 27), the length and the data.
                           Bytes p = PacketBuilder::Header(kNode, destination, 1, 0x21, kind, 0);
                           p.push_back(0);
                           p.push_back(uint8_t(code >> 8));
                           p.push_back(uint8_t(code));
                           // The length is a single byte, so data must stay within 255 bytes; 256
                           // would be written as 0.
                           p.push_back(uint8_t(data.size()));
                           p.insert(p.end(), data.begin(), data.end());
                           return p;
                       }();
}

} // namespace ky::test
