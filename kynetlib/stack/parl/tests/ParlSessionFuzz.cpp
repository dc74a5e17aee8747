// Command texts queued by requests, then the line's bytes, into a
// command-language session: the matching of echoes and refusals to the
// queued commands (ParlRefusal::Refuses, KynetParlSession's queue). The
// session's answers must go to a queued request or nowhere, without a read
// or write past any buffer, whatever the line says.
//
// Input: byte 0 holds the number of requests (low 3 bits) and which of
// them no longer wait for an answer (the other bits); then 3 bytes a
// request: the kind (one of kKinds, each a matrix request that the session
// writes as command text), two small numbers; the rest is the line.
#include "InertActivator.h"
#include "KynetParlSession.h"

#include "stack/core/IKynetTxProtocol.h"
#include "stack/core/PktBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The line: takes every command text.
class Line : public ky::IParl {
public:
    bool SendCommand(const char*, int32_t, char* reply, uint32_t* capacity) override
    {
        if (capacity != nullptr && *capacity > 0 && reply != nullptr)
            reply[0] = '\0';
        if (capacity != nullptr)
            *capacity = 0;
        return true;
    }
    bool SendChar(uint8_t, char*, uint32_t*) override { return false; }
    bool ReceiveData(const uint8_t*, int32_t) override { return false; }
    bool ReceiveChar(uint8_t) override { return false; }
};

// Where the session's answers go: read whole, so that a sanitizer sees an
// overrun, and dropped.
class Sink : public ky::IKynetTxProtocol {
public:
    uint32_t SendExtendedRequest(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t, ky::PktBuffer*) override { return 0; }
    uint32_t SendBasicRequest(uint8_t, uint8_t, uint8_t, uint32_t, ky::PktBuffer*) override { return 0; }
    uint32_t SendShortMessage(uint32_t, uint8_t, uint8_t, uint32_t, ky::PktBuffer* data) override
    {
        return Read(data);
    }
    uint32_t SendReply(uint32_t, uint8_t, uint8_t, uint8_t, uint16_t, uint32_t, ky::PktBuffer* data) override
    {
        return Read(data);
    }
    uint32_t GetPeerAddress() const override { return 0; }
    uint32_t GetLibraryAddress() const override { return 0; }

private:
    static uint32_t Read(ky::PktBuffer* data)
    {
        if (data != nullptr) {
            Bytes bytes(data->TotalLength());
            data->CopyOut(bytes.data(), bytes.size());
        }
        return 0xFF000000;
    }
};

void Put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// Two counted lists (BE16 counts, then the entries).
Bytes Lists(const Bytes& first, const Bytes& second)
{
    Bytes b;
    Put16(b, static_cast<uint16_t>(first.size()));
    Put16(b, static_cast<uint16_t>(second.size()));
    for (uint8_t v : first)
        Put16(b, v);
    for (uint8_t v : second)
        Put16(b, v);
    return b;
}

struct Request {
    uint8_t command;
    Bytes data;
};

// The matrix requests that become command text: switch, status, source and
// destination disconnect, global and local preset, disconnect all, switch
// list, gain set and get, one to all.
Request Make(uint8_t kind, uint8_t x, uint8_t y)
{
    switch (kind % 11) {
    case 0: return {0, Lists({x}, {y, static_cast<uint8_t>(y + 1)})};
    case 1: return {1, Lists({}, {y})};
    case 2: return {2, Lists({x}, {})};
    case 3: return {2, Lists({}, {y})};
    case 4: return {3, {0, x}};
    case 5: return {4, {0, 0, 0, 1, 0, x}};
    case 6: return {8, {}};
    case 7: return {10, {0, x, 0, y}};
    case 8: return {12, {static_cast<uint8_t>(y % 7), static_cast<uint8_t>(x & 1), 0xFF, y, 1, 0, x}};
    case 9: return {13, {static_cast<uint8_t>(x & 1), 0, y}};
    default: return {14, {0, 1, 0, 0, 0, x}};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t requests = data[0] & 7u;
    const uint8_t ended = data[0] >> 3; // request i (from 0) no longer waits when bit i is set
    if (size < 1 + 3 * requests)
        return 0;
    constexpr uint32_t kMatrix = 0x80000001u;
    constexpr uint8_t kProductClass = 1;
    constexpr uint8_t kProductService = 0x20;
    Line line;
    Sink sink;
    ky::test::InertActivator activator;
    ky::KynetParlSession session(kMatrix, &line, 0, &activator, &sink);
    // Request i is known to the session by its target i + 1.
    session.SetAwaitQuery([ended](uint32_t, uint32_t target) {
        return target == 0 || target > 5 || ((ended >> (target - 1)) & 1u) == 0;
    });
    for (size_t i = 0; i < requests; ++i) {
        const uint8_t* r = data + 1 + 3 * i;
        const Request request = Make(r[0], r[1], r[2]);
        session.OnGroupRequest(0x00000010u, kMatrix, kProductClass, kProductService, static_cast<uint32_t>(i + 1),
                               request.command, static_cast<uint8_t>(request.data.size()),
                               request.data.empty() ? nullptr : request.data.data());
    }
    const size_t lineStart = 1 + 3 * requests;
    session.ReceiveData(data + lineStart, static_cast<int32_t>(size - lineStart));
    return 0;
}
