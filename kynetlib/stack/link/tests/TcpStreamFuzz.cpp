// The receive path of a TCP link: chunks of any bytes, as reads of the
// stream hand them up, through the null frame to the packet parse, and
// through the authenticator while the link is being built (replies joined
// over reads and judged step by step).
//
// Input: chunks, each a length byte and that many bytes; a chunk of length 0
// ends the answers to one request of the exchange.
#include "stack/core/KynetPacket.h"
#include "stack/core/PktBuffer.h"
#include "stack/link/CommDriver.h"
#include "stack/link/KyNullFrame.h"
#include "stack/link/PlainTextAuthenticator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A driver that writes nowhere and receives nothing by itself.
class IdleDriver : public ky::CommDriver {
public:
    static constexpr uint32_t kStopTimeoutMs = 1000;
    static constexpr bool kByteStream = true;  // as the TCP driver: the frame cuts packets
    IdleDriver(const ky::DriverSettings& settings, ky::CommDriverClient<IdleDriver>*) : CommDriver(settings) {}

protected:
    uint32_t RxLoop() override
    {
        while (!stop_.load())
            wake_.wait();
        return 0;
    }
    void Write(ky::TxRequest&) override {}
    void WakeRx() override { wake_.signal(); }

private:
    ky::KySemaphore wake_;
};

// Above the frame: parses what arrives as the router would.
class ParsingLink : public ky::PktHandlerChain {
public:
    uint32_t Receive(ky::PktBuffer** packet) override
    {
        uint8_t bytes[ky::KynetPacket::kMaxSize];
        const size_t n = (*packet)->CopyOut(bytes, sizeof bytes);
        ky::KynetPacket parsed;
        parsed.Parse(bytes, n);
        return ky::pkt::RxTaken;
    }
};

// Below the authenticator: answers each request with the next group of chunks.
class ChunkServer : public ky::PktHandlerChain {
public:
    std::vector<std::vector<std::vector<uint8_t>>> groups;
    size_t next = 0;

    uint32_t Transmit(ky::PktBuffer**) override
    {
        if (next < groups.size())
            for (const auto& chunk : groups[next]) {
                ky::PktBuffer segment(chunk.data(), static_cast<uint32_t>(chunk.size()));
                ky::PktBuffer* chain = &segment;
                GetUpper()->Receive(&chain);
            }
        ++next;
        return ky::pkt::TxPass;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ParsingLink above;
    static ky::KyNullFrame<IdleDriver>* frame = [] {
        auto* f = new ky::KyNullFrame<IdleDriver>(ky::DriverSettings(ky::kDriverTcp, 1));
        f->SetUpper(&above);
        return f;
    }();

    ChunkServer server;
    server.groups.emplace_back();
    size_t at = 0;
    while (at < size) {
        const size_t n = data[at++];
        if (n == 0) {
            server.groups.emplace_back();
            continue;
        }
        const size_t take = n < size - at ? n : size - at;
        std::vector<uint8_t> chunk(data + at, data + at + take);
        at += take;
        frame->OnDriverData(chunk.data(), static_cast<uint32_t>(chunk.size()), ky::CommDriver::kBytesReceived);
        server.groups.back().push_back(std::move(chunk));
    }
    ky::PlainTextAuthenticator auth(&server, ky::AuthenticationSettings(0, "user", "password"), 0);
    auth.Authenticate();
    (void)auth.GetMessage();
    return 0;
}
