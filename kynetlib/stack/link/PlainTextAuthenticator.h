#pragma once
// The authentication exchange of a TCP link: placed directly above the TCP
// null frame while the comm mediator builds the link, it sends up to three
// requests (negotiate, user name, password) as raw messages and reads each
// server reply:
//
//   0 protocol (0 negotiation, 1 plain text)   1 version (1)
//   2 code, big-endian                          4 length of the data from 6
//   6 data                                        (protocol list: entries of 4 bytes)
//
// Threads: Authenticate on the building thread (the mediator's lock held);
// Receive on the TCP driver's receive thread. They meet through a mutex
// and a semaphore. Each step waits up to the step time-out (30000 ms) for a
// whole reply; bytes that arrive split over several reads are joined first.
// Before each request anything left from the step before is discarded, so a
// late or extra reply never answers the next request.
// Results: GetResult / GetMessage (codes 0xFD0F0000 to 0xFD0F0009,
// 0xFD0FFFFF success). A reply is checked against the bytes present: a
// refusal whose text runs past the reply, or which has no room for its
// result code, counts as an unexpected response. Settings of a type other
// than plain text fail at once with 0xFD0F0002. The password is sent and
// never written anywhere else (the copy is wiped with the object).
#include "stack/core/KySemaphore.h"
#include "stack/core/PktHandlerChain.h"
#include "stack/link/AuthenticationSettings.h"
#include "stack/link/IKyAuthenticate.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ky {

class PlainTextAuthenticator : public IKyAuthenticate, public PktHandlerChain {
public:
    static constexpr uint32_t kSuccess = 0xFD0FFFFF;
    static constexpr uint32_t kInvalidUserName = 0xFD0F0000;
    static constexpr uint32_t kInvalidPassword = 0xFD0F0001;
    static constexpr uint32_t kInvalidSettings = 0xFD0F0002;
    static constexpr uint32_t kNegotiationTimeout = 0xFD0F0003;
    static constexpr uint32_t kNegotiationRejected = 0xFD0F0004;
    static constexpr uint32_t kAuthenticationTimeout = 0xFD0F0005;
    static constexpr uint32_t kUnexpectedContents = 0xFD0F0006;
    static constexpr uint32_t kUnsupportedProtocol = 0xFD0F0007;
    static constexpr uint32_t kUnrecognizedProtocol = 0xFD0F0008;
    static constexpr uint32_t kUnknownError = 0xFD0F0009;
    static constexpr uint32_t kStepTimeoutMs = 30000;
    static constexpr size_t kMessageSize = 4096;
    static constexpr size_t kHeaderSize = 6;

    enum class Step { Negotiate, UserName, Password };

    // What one reply means for the exchange.
    struct Outcome {
        enum Kind { Continue, Succeeded, Failed } kind = Failed;
        uint32_t result = kSuccess;
        std::string message; // empty: the result's name
    };

    // Links itself above `lower` (throws KySystemError "Null PktHandlerChain
    // pointer passed to CTOR of PlainTextAuthenticator!" when null).
    PlainTextAuthenticator(PktHandlerChain* lower, const AuthenticationSettings& authentication,
                           uint32_t stepTimeoutMs = kStepTimeoutMs);
    // Unlinks itself from the lower link.
    ~PlainTextAuthenticator() override;

    bool Authenticate() override;
    uint32_t GetResult() const { return result_; }
    // The step's text, or the result's name when no step set one.
    std::string GetMessage() const;

    // A received message (TCP driver's receive thread): kept as the reply
    // once whole; nothing goes further up.
    uint32_t Receive(PktBuffer** packet) override;

    // The name of an authentication result code.
    static const char* ResultName(uint32_t result);
    // The request of a step: negotiate, or the text (at most 23 characters).
    static std::vector<uint8_t> Request(Step step, const char* text);
    // Judges one whole reply to a step.
    static Outcome Evaluate(Step step, const uint8_t* reply, size_t length);
    // The bytes a message needs when its first bytes are `header` (at least
    // 6): 6 plus its data.
    static size_t MessageLength(const uint8_t* header);

private:
    // Sends the step's request and waits for its reply; false on time-out.
    bool Exchange(Step step, const char* text, std::vector<uint8_t>& reply);
    void SetOutcome(const Outcome& outcome);

    KySemaphore replyReady_;
    std::mutex replyMutex_;
    std::vector<uint8_t> gathered_; // under replyMutex_
    std::vector<uint8_t> reply_;    // under replyMutex_
    bool replyWhole_ = false;       // under replyMutex_
    std::string message_;           // empty = "NULL Message"
    uint32_t result_ = kSuccess;
    PktHandlerChain* lower_;
    AuthenticationSettings authentication_;
    uint32_t stepTimeoutMs_;
};

} // namespace ky
