#pragma once
// The core requests (protocol class 0, service 0x40) a session sends to its
// node and waits for. Every request returns a 32-bit result code: 0xFF000000
// success; 0xFF020001 on a group session (except TxQueryRequest, which needs
// one); 0xFF020002 for a request that does not fit a packet; 0xFF028002 when
// no answer came within the session's reply time-out; 0xFF028004 for an
// answer that does not fit the request; 0xFF000001 on a send-only session;
// the packed code (class << 24 | severity << 16 | code) of any other answer.
//
// Thread: the caller's thread, one request at a time per session; the call
// blocks for at most the reply time-out per awaited answer.
#include <cstdint>

namespace ky {

class KynetQueryHandler;

class IKynetRequestRefinement {
public:
    virtual ~IKynetRequestRefinement() = default;

    // Command 0; the answer goes to the handler by device kind.
    virtual uint32_t TxQueryDeviceRequest(KynetQueryHandler& handler) = 0;
    // Command 0 as a basic request to a group: every device-information
    // answer within `seconds` goes to the handler; always success. A
    // single-node session sends nothing and reports status 0 to the handler.
    virtual uint32_t TxQueryRequest(KynetQueryHandler& handler, uint32_t seconds) = 0;
    virtual uint32_t TxCoreRequest1(uint16_t& value, uint8_t sixBytes[6]) = 0;
    virtual uint32_t TxCoreRequest2(uint16_t value, const uint8_t sixBytes[6]) = 0;
    virtual uint32_t TxCoreRequest3() = 0;
    virtual uint32_t TxPingRequest() = 0;
    virtual uint32_t TxCoreRequest6(uint32_t value, uint8_t byte) = 0;
    // Up to `pairCapacity` pairs (2 bytes each) are written to `pairs`.
    virtual uint32_t TxCoreRequest7(uint8_t& count, uint8_t* pairs, uint32_t pairCapacity) = 0;
    virtual uint32_t TxRebootRequest() = 0;
    virtual uint32_t TxCoreRequest10(uint8_t a, uint8_t b, uint8_t length, const uint8_t* data) = 0;
    // A text of 24 characters or more is refused with 0xFF020002.
    virtual uint32_t TxCoreRequest14(const char* text) = 0;
    virtual uint32_t TxCoreRequest15(uint16_t id) = 0;
    // Multi-part text into `buffer` (capacity in, bytes copied out); 0xFF020006
    // when the text was longer than the buffer (cut), 0xFF020007 when shorter.
    virtual uint32_t TxPublishInfoRequest(uint16_t id, char* buffer, uint32_t& capacity) = 0;
    virtual uint32_t TxCoreRequest16() = 0;
    virtual uint32_t TxGetResourceIDRequest(uint32_t& id, uint16_t& lease, uint8_t byte) = 0;
    virtual uint32_t TxRefreshResourceIDRequest(uint32_t id, uint16_t& lease) = 0;
    virtual uint32_t TxReleaseResourceIDRequest(uint32_t id) = 0;
    virtual uint32_t TxRegisterPublishIDRequest(uint32_t id, uint16_t value, uint8_t& verbosity,
                                                uint32_t& interval) = 0;
    virtual uint32_t TxUnRegisterPublishIDRequest(uint32_t id, uint16_t value) = 0;
    // Multi-part diagnostic text, with the results of TxPublishInfoRequest.
    virtual uint32_t TxPublishDiagnosticRequest(uint16_t id, uint8_t verbosity, char* buffer,
                                                uint32_t& capacity) = 0;
};

}  // namespace ky
