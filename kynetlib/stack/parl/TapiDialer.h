#pragma once
// Places a data call on a modem line for the serial driver's modem kinds:
// opens the modem's port, dials "T" + the number with AT commands, waits for
// the connection and hands the driver the connected line. When the driver
// closes, the call is dropped (escape to command mode, "ATH") and the line
// closed.
//
// Threads: every call on the thread that opens or closes the driver; Abort
// may come from any thread and ends a wait at once (nothing blocks without
// a time-out or a wake).
// Time-outs: 5000 ms for each modem answer (SetTimeouts), 30000 ms for the
// connection; a silent modem fails the call, never hangs it.
// Traces: one line per step, to the trace sink (none by default). Only the
// number is traced, never anything a caller could use to log in.
// Nothing received is trusted: the modem's lines are bounded (over-long
// lines dropped), and a number with anything but dial characters is refused
// before anything is written, so it cannot smuggle in a command.
#include "ModemAnswerReader.h"
#include "stack/link/ModemDialer.h"

#include "serial/SerialPort.h"
#include "serial/WakeEvent.h"

#include <atomic>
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
    bool Fail();

    plat::SerialPort line_;
    plat::WakeEvent wake_;
    TraceSink trace_;
    ModemAnswerReader reader_;
    bool inProgress_ = false;
    bool connected_ = false;
    bool stopping_ = false;
    std::atomic<bool> aborted_ {false};
    int answerMs_ = 5000;
    int connectMs_ = 30000;
    int guardMs_ = 1000;
};

} // namespace ky
