/*
 * Keeps two kinds of state: the addresses and transmit pointer are atomics, while the call list
 * sits behind a mutex with a condition variable. Activation through the socket manager fills in
 * the local address and the transmit pointer; a test then sends through Tx(), waits with WaitCalls
 * and reads Calls(). The session does not register itself, so the test activates and deactivates
 * it.
 */
#pragma once
// Test session (not shipped): implements the receive side and the activation
// endpoint, records every call, and can send through the socket it was given.
// Callbacks run on the receive thread; the records may be read from any thread.
#include "stack/core/IKynetSessionEndpoint.h"
#include "stack/core/IKynetTxProtocol.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ky::test {

// The callbacks initialise this aggregate by position, so a change in field order must be matched
// in each of them.
struct ReceivedCall {
    // Tells which fields carry data: severity and code for ShortMessage and Reply, command for
    // both request kinds, commandSet for Request alone. The others are zero.
    enum Kind { ShortMessage, Reply, Request, GroupRequest } kind;
    uint32_t source, destination;
    uint8_t protocolClass, service;
    uint32_t target;
    uint8_t command, commandSet, severity;
    uint16_t code;
    std::vector<uint8_t> data;  // dataLength bytes copied from the data pointer
};

class RecordingSession : public IKynetSessionEndpoint {
public:
    explicit RecordingSession(uint32_t address) : address_(address) {}

    void OnShortMessage(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                        uint32_t target, uint8_t severity, uint16_t code, uint8_t dataLength,
                        const uint8_t* data) override;
    void OnReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                 uint8_t severity, uint16_t code, uint8_t dataLength, const uint8_t* data) override;
    void OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                   uint8_t command, uint8_t commandSet, uint8_t dataLength, const uint8_t* data) override;
    void OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                        uint32_t target, uint8_t command, uint8_t dataLength, const uint8_t* data) override;

    uint32_t GetAddress() const override { return address_; }
    uint32_t GetLocalAddress() const override { return local_; }
    void SetTxProtocol(IKynetTxProtocol* tx) override { tx_ = tx; }
    void SetLocalAddress(uint32_t localAddress) override { local_ = localAddress; }

    // Changes only the stored value. An active session stays on its old socket until
    // ReaddressSession is called with the previous address.
    void SetAddress(uint32_t address) { address_ = address; }
    // Null until a transmit protocol is set; the pointer is borrowed and not deleted here.
    IKynetTxProtocol* Tx() const { return tx_; }

    std::vector<ReceivedCall> Calls() const;
    size_t CallCount() const;
    bool WaitCalls(size_t count, uint32_t milliseconds) const;

private:
    void Record(ReceivedCall call, uint8_t dataLength, const uint8_t* data);

    std::atomic<uint32_t> address_;
    std::atomic<uint32_t> local_{0};
    std::atomic<IKynetTxProtocol*> tx_{nullptr};
    // Mutable, as the const readers have to lock and wait.
    mutable std::mutex mutex_;
    mutable std::condition_variable cond_;
    std::vector<ReceivedCall> calls_;
};

} // namespace ky::test
