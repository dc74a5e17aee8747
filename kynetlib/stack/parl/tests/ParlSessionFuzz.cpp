// Requests written as command texts and the line's bytes, in any order,
// into a command-language session, with an oracle on where each answer
// goes: every answer the session sends to a request goes to one that wrote
// a command and still waits, and no command is answered twice. Without a
// read or write past any buffer, whatever the line says.
//
// Input: a run of operations, each an op byte and its bytes:
//   0x00 kind x y      one request (its target is its number, from 1): the
//                      kind (one of the matrix requests of Make) and two
//                      small numbers;
//   0x01 n kind x y    n + 1 such requests at once (up to 256: more than
//                      the session's queue holds);
//   0x02 i             request i (modulo the number made, from 1) waits no
//                      more;
//   0x03 b             the line byte b;
//   any other byte     itself, a line byte.
#include "InertActivator.h"
#include "KynetParlSession.h"

#include "stack/core/IKynetTxProtocol.h"
#include "stack/core/PktBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The line: takes every command text, and counts them.
class Line : public ky::IParl {
public:
    size_t written = 0;
    bool SendCommand(const char*, int32_t, char* reply, uint32_t* capacity) override
    {
        ++written;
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

// What the test knows of its requests: how many commands each wrote, how
// many answers each got, which wait no more, and the line byte being read
// (at most one answer ends at a byte; it may be sent in several packets, an
// acknowledgement, then its event).
struct Requests {
    std::map<uint32_t, size_t> commands;
    std::map<uint32_t, size_t> answers;
    std::set<uint32_t> ended;
    size_t byte = 0;
    std::map<size_t, uint32_t> answerAt;  // line byte -> the target its answer went to
};

// Where the session's answers go: read whole, so that a sanitizer sees an
// overrun, and checked against the requests. An answer to a request that
// wrote no command, that waits no more, or that got one answer for each of
// its commands already, is a fault.
class Sink : public ky::IKynetTxProtocol {
public:
    Sink(Requests& requests, const ky::Parl2KynetTranslator*& translator)
        : requests_(requests), translator_(translator)
    {
    }
    uint32_t SendExtendedRequest(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t, ky::PktBuffer*) override { return 0; }
    uint32_t SendBasicRequest(uint8_t, uint8_t, uint8_t, uint32_t, ky::PktBuffer*) override { return 0; }
    uint32_t SendShortMessage(uint32_t, uint8_t, uint8_t, uint32_t target, ky::PktBuffer* data) override
    {
        return Read(target, data);
    }
    uint32_t SendReply(uint32_t, uint8_t, uint8_t, uint8_t, uint16_t, uint32_t target, ky::PktBuffer* data) override
    {
        return Read(target, data);
    }
    uint32_t GetPeerAddress() const override { return 0; }
    uint32_t GetLibraryAddress() const override { return 0; }

private:
    uint32_t Read(uint32_t target, ky::PktBuffer* data)
    {
        if (data != nullptr) {
            Bytes bytes(data->TotalLength());
            data->CopyOut(bytes.data(), bytes.size());
        }
        if (target == 0)
            return 0xFF000000;
        const uint64_t answer = translator_ != nullptr ? translator_->AnsweringId() : 0;
        const auto [at, first] = requests_.answerAt.emplace(requests_.byte, target);
        if (answer == 0 || at->second != target)
            std::abort();  // an answer to no awaited command, or one answer to two requests
        if (!first)
            return 0xFF000000;  // a further packet of the same answer
        const size_t written = requests_.commands[target];
        if (written == 0 || requests_.ended.count(target) != 0 || ++requests_.answers[target] > written)
            std::abort();
        return 0xFF000000;
    }

    Requests& requests_;
    const ky::Parl2KynetTranslator*& translator_;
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
    constexpr uint32_t kMatrix = 0x80000001u;
    constexpr uint8_t kProductClass = 1;
    constexpr uint8_t kProductService = 0x20;
    Requests requests;
    Line line;
    const ky::Parl2KynetTranslator* translator = nullptr;
    Sink sink(requests, translator);
    ky::test::InertActivator activator;
    ky::KynetParlSession session(kMatrix, &line, 0, &activator, &sink);
    translator = &session.ReplyTranslator();
    session.SetAwaitQuery([&requests](uint32_t, uint32_t target) { return requests.ended.count(target) == 0; });
    uint32_t made = 0;
    const auto request = [&](uint8_t kind, uint8_t x, uint8_t y) {
        const Request r = Make(kind, x, y);
        const uint32_t target = ++made;
        const size_t before = line.written;
        session.OnGroupRequest(0x00000010u, kMatrix, kProductClass, kProductService, target, r.command,
                               static_cast<uint8_t>(r.data.size()), r.data.empty() ? nullptr : r.data.data());
        requests.commands[target] = line.written - before;
    };
    Bytes text;
    // Byte by byte, so that the oracle knows at which byte each answer ends.
    const auto deliver = [&] {
        for (uint8_t b : text) {
            ++requests.byte;
            session.ReceiveData(&b, 1);
        }
        text.clear();
    };
    for (size_t i = 0; i < size;) {
        const uint8_t op = data[i++];
        if (op > 0x03) {
            text.push_back(op);
            continue;
        }
        if (op == 0x03) {
            if (i < size)
                text.push_back(data[i++]);
            continue;
        }
        deliver();
        if (op == 0x02) {
            if (i < size && made != 0)
                requests.ended.insert(data[i] % made + 1);
            ++i;
            continue;
        }
        const size_t count = op == 0x01 && i < size ? data[i++] + 1u : 1u;
        if (i + 3 > size)
            break;
        for (size_t n = 0; n < count; ++n)
            request(data[i], data[i + 1], data[i + 2]);
        i += 3;
    }
    deliver();
    return 0;
}
