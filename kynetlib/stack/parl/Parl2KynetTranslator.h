#pragma once
// Reads the text a system sends on a command-language line and turns each
// complete answer into a product event: an echoed connect, disconnect,
// preset or gain command becomes the event a Kynet system would send for
// that change; an echoed status command followed by its "( ... )" list
// becomes the status event. Rejected text, a ")" or "(" without a pending
// status, and "X" on the line raise the error event (severity 2, code 4,
// or code 2 for "X").
//
// The answers to the commands of a session (IParlAwaited: the commands its
// requests wrote and still wait for) are read from the end of the line's
// text, never from the state the text before them left: at each character
// that can end an answer, the text the line held since the last answer
// ended, with that character, is read against each awaited command. Its
// echo ("T" as its last character), its status answer (its echo, then the
// list "( ... )" that ends at the ")"), or its refusal (a beginning of its
// echo, then "X" or "?" where its next character would stand, ParlRefusal)
// answers it, if the echo's first character was read after the command was
// written. The event is raised for that command as written (AnsweringId);
// whatever stood before the echo answers nothing: it is traced (level 4)
// and dropped. Text that answers no awaited command is read by the running
// parser as before: an echo of a change made elsewhere raises its event for
// no command (AnsweringId 0), and so do its errors, which the session drops
// (traced). A translator without awaited commands reads only this way.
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
// Events and requests are raised, and the awaited commands asked, with that
// lock held. Received may be read on any thread.
#include "IKynetCVEventRefinement.h"
#include "IKynetCVRequestRefinement.h"
#include "IParl.h"
#include "IParlAwaited.h"
#include "ParlCommand.h"
#include "ParlParse.h"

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
    bool SetAwaited(IParlAwaited* awaited);
    // The level that commands without one take.
    void SetDefaultLevel(uint16_t level);
    // The awaited command (its id, IParlAwaited) whose answer the event being
    // raised is; 0 for text that answers none, and outside a raise. Valid
    // only on the receive thread, inside the event target's call.
    uint64_t AnsweringId() const { return answeringId_; }
    // The number of characters delivered to the answer side: a whole chunk
    // counts from the moment it is delivered, before its characters are
    // read, so that a command written meanwhile comes after all of it. An
    // echo whose first character stands before this value was on the line
    // already. Any thread.
    uint64_t Received() const { return received_.load(std::memory_order_acquire); }

    bool SendCommand(const char* text, int32_t length, char* reply, uint32_t* capacity) override;
    bool SendChar(uint8_t character, char* reply, uint32_t* capacity) override;
    bool ReceiveData(const uint8_t* bytes, int32_t count) override;
    bool ReceiveChar(uint8_t character) override;

private:
    enum : uint16_t { kIdle = 5, kComplete = 0, kListOpen = 10 };

    // One character at its place on the line.
    void Read(uint8_t character, uint64_t at);
    // Whether the character ends the answer to an awaited command (raised).
    bool ReadAnswer(uint8_t character, uint64_t at);
    bool ReadEcho(uint8_t character, uint64_t at);
    bool ReadRefusal(uint8_t character, uint64_t at);
    bool ReadStatusList();
    void DropBefore(size_t count, const std::string& text);
    // The running parser: text that answers no awaited command.
    void RunParser(uint8_t character);
    void OnComplete();
    void OnListClose();
    // The events of a complete command, and of a status command and its list.
    void RaiseCommand(ParlCommand& command);
    void RaiseStatus(ParlCommand& status, ParlCommand& list);
    static ParlCommand NewRecord();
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
    IParlAwaited* awaited_ = nullptr;
    uint64_t answeringId_ = 0;
    // Answer side: the characters read since the last answer to an awaited
    // command ended (their last kMaxEcho at least), where the first of them
    // stands, and whether older ones were dropped since.
    std::string echo_;
    uint64_t echoBegan_ = 0;
    bool echoCut_ = false;
    // The awaited status command whose echo came, until its list comes.
    uint64_t statusId_ = 0;
    ParlCommand status_;
    std::atomic<uint64_t> received_ {0};
};

} // namespace ky
