#pragma once
// Turns one copied protocol packet into a notification record, or nothing:
// switch, gain, preset, heartbeat and status events of the product protocol,
// publish texts of the core protocol, error reports, and the group requests
// that another client sent (held back until their acknowledgement arrives).
//
// Nothing in the packet is trusted: every field is read only when its bytes
// are present, a reply's length byte is cut to the bytes that arrived, and
// every list count is limited to the list's 128 entries and to the entries
// the packet carries. A fixed field that is missing means no record.
//
// Threads: one thread at a time (the translator's RxWorker); no lock.
#include "model/monitor/AsyncRecordDeleter.h"
#include "stack/core/IKynetRxProtocol.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace ky {

class AsyncRecordDecoder : public IKynetRxProtocol {
public:
    static constexpr size_t kMaxPacket = 89;
    AsyncRecordDecoder() = default;
    AsyncRecordDecoder(const AsyncRecordDecoder&) = delete;
    AsyncRecordDecoder& operator=(const AsyncRecordDecoder&) = delete;

    // Decodes the first min(length, 89) bytes. Null when the packet yields no
    // record now. Throws std::bad_alloc only.
    AsyncRecordPtr Decode(const uint8_t* packet, size_t length);

    // Whether the packet is of a kind that can give a record (a reply, an
    // event or short packet, a request to a group address), from its header
    // alone: how a packet that could not even be queued is counted.
    static bool MayCarryUpdate(const uint8_t* packet, size_t length);

    // Group requests waiting for their acknowledgement, one per target
    // address, without a bound: a later request for the same target replaces
    // the earlier one, and one whose acknowledgement never comes stays (one
    // record, about 900 bytes) until the decoder goes.
    size_t PendingCount() const { return pending_.size(); }

    // Receive operations, called only by Decode(). dataLength is the number
    // of bytes valid at data.
    void OnShortMessage(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                        uint32_t target, uint8_t severity, uint16_t code, uint8_t dataLength,
                        const uint8_t* data) override;
    void OnReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                 uint8_t severity, uint16_t code, uint8_t dataLength, const uint8_t* data) override;
    void OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                   uint32_t target, uint8_t command, uint8_t commandSet, uint8_t dataLength,
                   const uint8_t* data) override;
    void OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                        uint32_t target, uint8_t command, uint8_t dataLength, const uint8_t* data) override;

private:
    void ProductInformation(uint32_t source, uint32_t destination, uint8_t service, uint16_t code,
                            uint8_t length, const uint8_t* data);
    void CorePublish(uint32_t source, uint32_t destination, uint8_t service, uint16_t code,
                     const uint8_t* data);
    void ErrorRecord(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                     uint8_t severity, uint16_t code, uint8_t length, const uint8_t* data);
    void Hold(uint32_t target, AsyncRecordPtr record);

    AsyncRecordPtr current_;
    bool shortPacket_ = false;
    size_t bytesToEnd_ = 0;  // bytes from a reply's data to the end of the packet
    std::map<uint32_t, AsyncRecordPtr> pending_;
};

} // namespace ky
