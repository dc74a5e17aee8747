#include "TapiDialer.h"

#include "serial/ComPortName.h"
#include "stack/core/KySystemError.h"
#include "stack/diag/DiagnosticLogs.h"

#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

namespace ky {

namespace {

using Clock = std::chrono::steady_clock;

// The characters that ask for a wait; each ends a part of the number.
constexpr const char* kSplitCharacters = "Ww$@?";
constexpr int kTraceLevel = 4;  // INFO

plat::WakeEvent MakeWake()
{
    try {
        return plat::WakeEvent();
    } catch (const std::system_error& e) {
        throw KySystemError("Unable to initialize TAPI", e.code().value());
    }
}

} // namespace

IModemDialer* CreateModemDialer()
{
    try {
        return new TapiDialer();
    } catch (...) {
        return nullptr;
    }
}

TapiDialer::TapiDialer() : wake_(MakeWake()) {}

TapiDialer::~TapiDialer()
{
    StopCall();
}

void TapiDialer::SetTimeouts(int answerMs, int connectMs, int guardMs)
{
    answerMs_ = answerMs;
    connectMs_ = connectMs;
    guardMs_ = guardMs;
}

void TapiDialer::Trace(const std::string& text) const
{
    if (trace_)
        trace_(text);
    else
        Ky_Debug(kTraceLevel, "%s", text.c_str());
}

bool TapiDialer::IsDialable(const char* number)
{
    if (number == nullptr || *number == '\0')
        return false;
    const size_t length = std::strlen(number);
    if (length > kMaxNumber)
        return false;
    // Digits and the dial modifiers; never ";" (back to command mode) or a
    // line end, which would let the number carry a command of its own.
    return std::strspn(number, "0123456789*#,WwPpTt@$!?ABCDabcd ()-") == length;
}

void TapiDialer::Abort()
{
    aborted_.store(true);
    wake_.Signal();
}

bool TapiDialer::Write(const std::string& text)
{
    size_t written = 0;
    return line_.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), answerMs_, wake_.Fd(),
                       written) == plat::SerialPort::WriteResult::Done &&
           written == text.size();
}

TapiDialer::Answer TapiDialer::WaitAnswer(int timeoutMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (aborted_.load())
            return Answer::Aborted;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return Answer::TimedOut;
        switch (line_.WaitReadable(wake_.Fd(), static_cast<int>(left))) {
        case plat::SerialPort::Wait::Woken:
            wake_.Clear();
            continue; // the abort flag says whether to stop
        case plat::SerialPort::Wait::TimedOut:
            return Answer::TimedOut;
        case plat::SerialPort::Wait::HungUp:
        case plat::SerialPort::Wait::Failed:
            return Answer::HungUp;
        case plat::SerialPort::Wait::Readable:
            break;
        }
        // One byte at a time, so nothing behind a CONNECT (the first data of
        // the call) is taken from the driver.
        uint8_t c = 0;
        const ptrdiff_t n = line_.Read(&c, 1);
        if (n <= 0)
            return Answer::HungUp; // a read error, or readable and empty: hung up
        ModemAnswerReader::Answer answer;
        if (reader_.Take(c, answer))
            return static_cast<Answer>(answer);
    }
}

bool TapiDialer::Fail()
{
    StopCall();
    Trace("DialCall: Failure\n");
    return false;
}

bool TapiDialer::DialCall(const char* number, uint32_t port, const plat::SerialLineSettings& settings)
{
    if (inProgress_) {
        Trace("A call is already being handled\n");
        return false;
    }
    if (!IsDialable(number)) {
        Trace("DialCall: Failure\n");
        return false;
    }
    aborted_.store(false);
    wake_.Clear();
    reader_.Clear();
    callState_ = 0;
    disconnectReason_.clear();
    const std::string dial = std::string("T") + number;
    Trace("Dialing...\n");
    inProgress_ = true;

    if (line_.Open(plat::ComPortName::Map(port)) != 0 || line_.Apply(settings) != 0)
        return Fail();
    Trace("Line Opened successfully.\n");

    // The modem must answer before it is asked to dial.
    if (!Write("AT\r"))
        return Fail();
    if (WaitAnswer(answerMs_) != Answer::Ok) {
        Trace("This line is not available to place a call.\n");
        return Fail();
    }
    if (!DialCallInParts(dial)) {
        Trace("DialCallInParts: Failure\n");
        return Fail();
    }
    Trace("DialCallInParts: Success\n");
    Trace("DialCall: Success\n");
    return true;
}

bool TapiDialer::DialCallInParts(const std::string& dial)
{
    Trace("DialCallInParts...\n");
    std::string rest = dial;
    bool first = true;
    for (;;) {
        const size_t split = rest.find_first_of(kSplitCharacters);
        const bool last = split == std::string::npos;
        const std::string part = last ? rest : rest.substr(0, split);
        if (last || !part.empty()) {
            if (!DialPart("ATD" + part + (last ? "" : ";"), last, first, last ? connectMs_ : answerMs_))
                return false;
            first = false;
        }
        if (last)
            return true;
        const char wait = rest[split];
        // A prompt has nobody to answer it here: dialling goes on.
        // A wait for a tone or for silence may take as long as a connection.
        if (wait != '?') {
            if (!DialPart(std::string("ATD") + wait + ";", false, first, connectMs_))
                return false;
            first = false;
        }
        rest.erase(0, split + 1);
    }
}

bool TapiDialer::DialPart(const std::string& command, bool last, bool first, int timeoutMs)
{
    reader_.Clear();
    if (!Write(command + '\r')) {
        Trace(first ? "lineMakeCall unhandled error...\n" : "lineDial unhandled error...\n");
        return false;
    }
    callState_ = kStateDialing;
    Trace("Dialing\n");
    const Answer answer = WaitAnswer(timeoutMs);
    if ((last && answer == Answer::Connect) || (!last && answer == Answer::Ok)) {
        Trace(first ? "lineMakeCall success...\n" : "lineDial success...\n");
        if (!last) {
            Trace("Ok to continue dialing.\n");
            return true;
        }
        callState_ = kStateConnected;
        Trace("Connected!  Starting communications!\n");
        connected_ = true;
        return true;
    }
    OnCallEnded(answer);
    return false;
}

void TapiDialer::OnCallEnded(Answer answer)
{
    const auto disconnected = [this](const char* reason) {
        callState_ = kStateDisconnected;
        disconnectReason_ = reason;
        Trace(std::string(reason) + "\n");
    };
    switch (answer) {
    case Answer::Busy:
        callState_ = kStateBusy;
        Trace("Line busy, shutting down\n");
        break;
    case Answer::NoAnswer:
    case Answer::NoCarrier:
        disconnected("Disconnected: No Answer");
        break;
    case Answer::NoDialTone:
        disconnected("Disconnected: No Dial Tone");
        break;
    case Answer::Error:
        callState_ = kStateSpecialInfo;
        Trace("Special Info, probably couldn't dial number\n");
        break;
    case Answer::TimedOut:
        Trace("WAITTIMEDOUT\n");
        // The modem may still be dialling: any character cancels that.
        Write("\r");
        break;
    case Answer::Aborted:
        Trace("WAITABORTED\n");
        break;
    case Answer::HungUp:
    case Answer::Ok:
    case Answer::Connect:
        disconnected("Disconnected: Unknown reason");
        break;
    }
}

void TapiDialer::StopCall()
{
    if (!inProgress_ || stopping_)
        return;
    stopping_ = true;
    Trace("Stopping Call in progress...\n");
    if (connected_ && line_.IsOpen()) {
        Trace("Dropping Call...\n");
        // Back to command mode: a guard time of silence around "+++".
        if (guardMs_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(guardMs_));
        bool dropped = Write("+++");
        if (dropped && guardMs_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(guardMs_));
        reader_.Clear();
        dropped = dropped && WaitAnswer(answerMs_) == Answer::Ok && Write("ATH\r") &&
                  WaitAnswer(answerMs_) == Answer::Ok;
        Trace(dropped ? "Call Dropped.\n" : "Call timed out waiting for IDLE state.\n");
    }
    if (line_.IsOpen()) {
        Trace("Closing Line.\n");
        line_.Close();
        Trace("Line Closed.\n");
    }
    connected_ = false;
    inProgress_ = false;
    stopping_ = false;
    Trace("Call stopped\n");
}

} // namespace ky
