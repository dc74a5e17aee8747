#pragma once
// Reads the text a system sends on a command-language line and turns each
// complete answer into a product event: an echoed connect, disconnect,
// preset or gain command becomes the event a Kynet system would send for
// that change; an echoed status command followed by its "( ... )" list
// becomes the status event. Rejected text, a ")" or "(" without a pending
// status, and "X" on the line raise the error event (severity 2, code 4,
// or code 2 for "X"). Each error says what it answers: a complete echo or
// status answer that cannot be raised names its command (Answering); a
// refusal mark ("X" or "?", as a system answers a command it will not carry
// out or a character that stops forming a command) carries the text the
// line held since the last answer ended (Refused), whose end is the refused
// command's echo, which the session knows from its own text; any other
// error (noise: garbage lines, stray brackets, control bytes) names
// nothing, and the session drops it. Each answer and refusal also says
// where on the line its echo began (characters read before it), so that
// the session can tell an echo that began before its command was written.
//
// On the device side of a session without a link it does the reverse:
// reads command text, executes it through its request target and answers
// in the command language ("T", "X", "?", "T( 3 5 )").
//
// Its targets are the product session's own interfaces: the events go out
// through the session's event refinement (which fills in destination and
// target 0), the requests through its request refinement.
//
// Nothing received is trusted: lists are bounded by the record's
// capacities, numbers are 1-based on the line and a 0 (or a saturated
// over-long number) is refused as a bad command, never wrapped.
//
// Threads: the answer side runs on the link's receive thread, the device
// side on the sender's thread; the setters and the parse take the
// translator's lock, so the two sides never share the parser at once.
// Events and requests are raised with that lock held.
#include "IKynetCVEventRefinement.h"
#include "IKynetCVRequestRefinement.h"
#include "IParl.h"
#include "ParlAnswerKey.h"
#include "ParlCommand.h"
#include "ParlParse.h"
#include "ParlRefusal.h"

#include "stack/core/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace ky {

class Parl2KynetTranslator : public IParl {
public:
    static constexpr uint16_t kLevelCapacity = 200;
    static constexpr uint16_t kListCapacity = 512;
    static constexpr uint32_t kScratchSize = 4096;
    static constexpr uint8_t kErrorSeverity = 2;
    static constexpr uint16_t kCodeRejected = 4;
    static constexpr uint16_t kCodeCancelled = 2;
    // Longer than any command text the request side writes (65535 numbers
    // of up to 5 digits, each with its separator): of the text since the
    // last answer, at least the last kMaxEcho characters are kept (an echo
    // is its end); older ones are dropped, traced, and never missed.
    static constexpr size_t kMaxEcho = size_t(1) << 19;

    Parl2KynetTranslator();

    // Each returns whether one was set before.
    bool SetEventTarget(IKynetCVEventRefinement* target);
    bool SetRequestTarget(IKynetCVRequestRefinement* target);
    // The level that commands without one take.
    void SetDefaultLevel(uint16_t level);
    // The command whose echo or answer the event being raised carries (null
    // for a refusal, for noise, which answers no command, and outside a
    // raise). Valid only on the receive thread, inside the event target's
    // call.
    const ParlAnswerKey* Answering() const { return answering_; }
    // The refusal the error being raised is (null for any other event, and
    // outside a raise). Valid as Answering is.
    const ParlRefusal* Refused() const { return refused_; }
    // Where on the line the echo of the command being answered began (the
    // number of characters read before its first one). Valid as Answering.
    uint64_t AnswerBegan() const { return answerBegan_; }
    // The number of characters the answer side has read: an echo whose
    // first character stands before this value was on the line already.
    // Any thread.
    uint64_t Received() const { return received_.load(std::memory_order_acquire); }

    bool SendCommand(const char* text, int32_t length, char* reply, uint32_t* capacity) override;
    bool SendChar(uint8_t character, char* reply, uint32_t* capacity) override;
    bool ReceiveData(const uint8_t* bytes, int32_t count) override;
    bool ReceiveChar(uint8_t character) override;

private:
    enum : uint16_t { kIdle = 5, kComplete = 0, kListOpen = 10 };

    void OnComplete();
    void OnListClose();
    void RaiseError(uint16_t code);
    void Finish();
    // Makes the input and output numbers 0-based; false when one is 0.
    static bool ToZeroBased(ParlCommand& command);
    bool Execute(std::string& answer);
    bool SendCharLocked(uint8_t character, char* reply, uint32_t* capacity);

    CriticalSection lock_;
    ParlParse parser_;
    ParlCommand command_;
    IKynetCVEventRefinement* events_ = nullptr;
    IKynetCVRequestRefinement* requests_ = nullptr;
    ParlCommand saved_;
    uint16_t answerState_ = kIdle;
    bool pending_ = false;
    const ParlAnswerKey* answering_ = nullptr;
    const ParlRefusal* refused_ = nullptr;
    // Answer side: the characters read since the last answer (or error)
    // ended (their last kMaxEcho at least), where the first of them stands,
    // and whether older ones were dropped since.
    std::string echo_;
    uint64_t echoBegan_ = 0;
    bool echoCut_ = false;
    // Where the command the parser holds began, and the status echo saved
    // for its list.
    uint64_t commandBegan_ = 0;
    uint64_t savedBegan_ = 0;
    uint64_t answerBegan_ = 0;
    std::atomic<uint64_t> received_ {0};
};

} // namespace ky
