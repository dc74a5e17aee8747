#pragma once
// Places a data call on a modem line for the serial driver's modem kinds:
// opens the modem's port, dials "T" + the number with AT commands, waits for
// the connection and hands the driver the connected line. When the driver
// closes, the call is dropped (escape to command mode, "ATH") and the line
// closed.
//
// Dialling in parts: the characters that ask for a wait ("W"/"w" the second
// dial tone, "$" the billing tone, "@" a quiet answer, "?" a prompt) split
// the number. Each part but the last is dialled as "ATD<part>;" (the modem
// stays off hook and answers OK when it takes more digits); then the wait:
// "ATDW;", "ATD$;" or "ATD@;" lets the modem wait for that tone or silence
// and answer OK; "?" has no one to answer its prompt and goes straight on.
// The last part ("ATD<part>") waits for the connection.
// Call states (CallState, the telephony values): dialling 0x10, connected
// 0x100, busy 0x40 ("BUSY"), special information 0x80 ("ERROR"), and
// disconnected 0x4000 with its reason ("NO DIALTONE": no dial tone, "NO
// ANSWER" and "NO CARRIER": no answer, a hang-up: unknown).
//
// Threads: every call on the thread that opens or closes the driver; Abort
// may come from any thread and ends a wait at once (nothing blocks without
// a time-out or a wake).
// Time-outs: 5000 ms for each modem answer (SetTimeouts), 30000 ms for the
// connection; a silent modem fails the call, never hangs it.
// Traces: one line per step, to the trace sink (the library's debug trace
// unless a sink is set, at level 4), and for a failed call one line with the
// call state and the modem's answer (debug trace level 2). Only the number
// is traced, never anything a caller could use to log in.
// Nothing received is trusted: the modem's lines are bounded (over-long
// lines dropped), and a number with anything but dial characters is refused
// before anything is written, so it cannot smuggle in a command.
#include "ModemAnswerReader.h"
#include "stack/link/ModemDialer.h"

#include "serial/SerialPort.h"
#include "serial/WakeEvent.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

namespace ky {

class TapiDialer : public IModemDialer {
public:
    static constexpr size_t kMaxNumber = 64;
    static constexpr size_t kMaxLine = ModemAnswerReader::kMaxLine;
    using TraceSink = std::function<void(const std::string&)>;

    // Throws KySystemError("Unable to initialize TAPI") when its wake event
    // cannot be made.
    TapiDialer();
    ~TapiDialer() override;
    TapiDialer(const TapiDialer&) = delete;
    TapiDialer& operator=(const TapiDialer&) = delete;

    bool DialCall(const char* number, uint32_t port, const plat::SerialLineSettings& line) override;
    plat::SerialPort* CommHandle() override { return connected_ ? &line_ : nullptr; }
    void StopCall() override;
    // Ends a dial or hang-up wait in progress (any thread).
    void Abort();

    void SetTraceSink(TraceSink sink) { trace_ = std::move(sink); }
    void SetTimeouts(int answerMs, int connectMs, int guardMs);
    bool IsConnected() const { return connected_; }
    // The last call state reached (0 before the first call), and the reason
    // text of the last disconnection ("" when the call was not disconnected).
    uint32_t CallState() const { return callState_; }
    const std::string& DisconnectReason() const { return disconnectReason_; }
    // What ended the last failed call: the modem's answer ("BUSY", "NO
    // DIALTONE", ...) or what happened instead ("no answer within 30000 ms"),
    // and the system error number that names it (0 after a success):
    // BUSY EBUSY, NO DIALTONE ENETDOWN, NO CARRIER ECONNREFUSED, NO ANSWER
    // ETIMEDOUT, ERROR EINVAL, a dial command left unanswered ETIME, a modem
    // that does not answer "AT" ENODEV, a hang-up EPIPE, a port that cannot
    // be opened its own error.
    const std::string& FailureText() const { return failureText_; }
    int FailureReason() const override { return failure_ != 0 ? failure_ : EIO; }

    static constexpr uint32_t kStateDialing = 0x10;
    static constexpr uint32_t kStateBusy = 0x40;
    static constexpr uint32_t kStateSpecialInfo = 0x80;
    static constexpr uint32_t kStateConnected = 0x100;
    static constexpr uint32_t kStateDisconnected = 0x4000;
    bool IsCallInProgress() const { return inProgress_; }

    // Whether the text is a number this dialler will dial.
    static bool IsDialable(const char* number);

private:
    // The reader's answers first, in its order, then the ends of a wait.
    enum class Answer { Ok, Connect, Busy, NoAnswer, NoCarrier, NoDialTone, Error, TimedOut, Aborted, HungUp };
    static_assert(static_cast<int>(Answer::Error) == static_cast<int>(ModemAnswerReader::Answer::Error));

    void Trace(const std::string& text) const;
    bool Write(const std::string& text);
    // Reads lines until one is a modem answer, or the time runs out.
    Answer WaitAnswer(int timeoutMs);
    // Writes one dial command and waits for its answer: OK for a part ending
    // in ";" (or a wait), CONNECT for the last part. False after recording
    // and tracing what the modem answered instead.
    bool DialPart(const std::string& command, bool last, bool first, int timeoutMs);
    bool DialCallInParts(const std::string& dial);
    // Records the call state and reason an unwanted answer stands for.
    void OnCallEnded(Answer answer, int timeoutMs);
    // Records why the call failed and traces it with the call state.
    void SetFailure(int error, const std::string& text);
    bool Fail();

    plat::SerialPort line_;
    plat::WakeEvent wake_;
    TraceSink trace_;
    ModemAnswerReader reader_;
    uint32_t callState_ = 0;
    std::string disconnectReason_;
    int failure_ = 0;
    std::string failureText_;
    bool inProgress_ = false;
    bool connected_ = false;
    bool stopping_ = false;
    std::atomic<bool> aborted_ {false};
    int answerMs_ = 5000;
    int connectMs_ = 30000;
    int guardMs_ = 1000;
};

} // namespace ky
