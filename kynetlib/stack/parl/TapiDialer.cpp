/*
 * Drives a modem through one outgoing call at a time, from opening the port to hanging up.
 * DialCall opens the line, checks that the modem answers, then has DialCallInParts feed the number
 * to DialPart, which writes one command and blocks in WaitAnswer for its reply. A failing step
 * records its reason with SetFailure and returns false up to DialCall, where Fail logs it and
 * tears the call down through StopCall. The flag inProgress_ spans everything from before the open
 * to the end of StopCall, while connected_ is set only once the last part has connected.
 */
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
// Levels passed to Ky_Debug.
constexpr int kTraceLevel = 4;    // INFO
constexpr int kFailureLevel = 2;  // the one line that says why a call failed

// Turns the std::system_error of a failed wake event into the library's own exception, keeping the
// system error number.
plat::WakeEvent MakeWake()
{
    try {
        return plat::WakeEvent();
    } catch (const std::system_error& e) {
        throw KySystemError("Unable to initialize TAPI", e.code().value());
    }
}

} // namespace

// The caller owns the returned dialler. Any exception from the constructor ends here as a null
// pointer, so the result must be checked before use.
IModemDialer* CreateModemDialer()
{
    try {
        return new TapiDialer();
    } catch (...) {
        return nullptr;
    }
}

TapiDialer::TapiDialer() : wake_(MakeWake()) {}

// With a call still up this can block for the whole hang-up: by default two guard times of 1 s and
// two answers of up to 5 s, besides the writes.
TapiDialer::~TapiDialer()
{
    StopCall();
}

// answerMs also bounds each write, and a guardMs of 0 skips the pauses around the escape. The
// values are plain ints read as each step starts, so set them from the thread that dials.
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

// Accepts 1 to kMaxNumber characters. strspn gives the length of the leading run of allowed
// characters, so it equals the whole length only if no other character occurs: "555;1" gives 3
// against 5 and is refused.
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
    // The flag must be set before the signal: a waiter woken first could clear the event, find no
    // flag and go back to waiting.
    aborted_.store(true);
    wake_.Signal();
}

// Succeeds only when the whole text went out. No line end is added; callers append "\r" where the
// modem needs one.
bool TapiDialer::Write(const std::string& text)
{
    size_t written = 0;
    return line_.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), answerMs_, wake_.Fd(),
                       written) == plat::SerialPort::WriteResult::Done &&
           written == text.size();
}

TapiDialer::Answer TapiDialer::WaitAnswer(int timeoutMs)
{
    // One deadline covers the whole wait, so lines that are no answer, and wake-ups without an
    // abort, do not extend it.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (aborted_.load())
            return Answer::Aborted;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // Less than a full millisecond left counts as none, and a timeout of 0 returns without
        // reading.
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
        // The cast relies on both enums listing the modem's answers in the same order; a new
        // answer must go into both at the same place.
        if (reader_.Take(c, answer))
            return static_cast<Answer>(answer);
    }
}

void TapiDialer::SetFailure(int error, const std::string& text)
{
    failure_ = error;
    failureText_ = text;
}

// Returns false in every case, so that a failing step can end with "return Fail()". The recorded
// reason survives StopCall and stays readable until the next DialCall.
bool TapiDialer::Fail()
{
    if (failure_ == 0)
        SetFailure(EIO, "a failure of the line");
    Ky_Debug(kFailureLevel, "DialCall: call state 0x%x, %s\n", static_cast<unsigned>(callState_),
             failureText_.c_str());
    StopCall();
    Trace("DialCall: Failure\n");
    return false;
}

bool TapiDialer::DialCall(const char* number, uint32_t port, const plat::SerialLineSettings& settings)
{
    // Leaves the state and failure reason of the running call untouched.
    if (inProgress_) {
        Trace("A call is already being handled\n");
        return false;
    }
    callState_ = 0;
    disconnectReason_.clear();
    failure_ = 0;
    failureText_.clear();
    // Reported here and not through Fail, since no call is in progress yet and there is nothing to
    // stop.
    if (!IsDialable(number)) {
        SetFailure(EINVAL, "a number that cannot be dialled");
        Ky_Debug(kFailureLevel, "DialCall: call state 0x0, %s\n", failureText_.c_str());
        Trace("DialCall: Failure\n");
        return false;
    }
    // Forgets an abort meant for an earlier call. One that arrives between these two lines loses
    // its signal but not its flag, which WaitAnswer checks before it waits.
    aborted_.store(false);
    wake_.Clear();
    reader_.Clear();
    // The leading "T" also keeps the first part from being empty when the number starts with a
    // wait character.
    const std::string dial = std::string("T") + number;
    Trace("Dialing...\n");
    // Must be set before the port is opened: StopCall does nothing without it, and Fail would
    // leave the line open.
    inProgress_ = true;

    if (const int error = line_.Open(plat::ComPortName::Map(port)); error != 0) {
        SetFailure(error, "the modem's port cannot be opened");
        return Fail();
    }
    if (const int error = line_.Apply(settings); error != 0) {
        SetFailure(error, "the modem's port cannot be set up");
        return Fail();
    }
    Trace("Line Opened successfully.\n");

    // The modem must answer before it is asked to dial.
    if (!Write("AT\r")) {
        SetFailure(EIO, "the modem takes no command");
        return Fail();
    }
    // Everything but OK and a hang-up, a time-out included, is reported as ENODEV.
    if (const Answer answer = WaitAnswer(answerMs_); answer != Answer::Ok) {
        if (answer == Answer::HungUp)
            SetFailure(EPIPE, "the line hung up");
        else
            SetFailure(ENODEV, "the modem did not answer AT");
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

// Cuts the text at each wait character and dials piece by piece. "T9W555" becomes "ATDT9;",
// "ATDW;" and "ATD555"; only the last waits for CONNECT.
bool TapiDialer::DialCallInParts(const std::string& dial)
{
    Trace("DialCallInParts...\n");
    std::string rest = dial;
    bool first = true;
    for (;;) {
        const size_t split = rest.find_first_of(kSplitCharacters);
        const bool last = split == std::string::npos;
        const std::string part = last ? rest : rest.substr(0, split);
        // An empty part between two wait characters is skipped, but an empty last part is still
        // sent as a bare "ATD", because that command is what asks for the connection.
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
    // Drops a half-read line, so that it cannot run into the answer to this command.
    reader_.Clear();
    if (!Write(command + '\r')) {
        SetFailure(EIO, "the modem takes no dial command");
        Trace(first ? "lineMakeCall unhandled error...\n" : "lineDial unhandled error...\n");
        return false;
    }
    callState_ = kStateDialing;
    Trace("Dialing\n");
    const Answer answer = WaitAnswer(timeoutMs);
    // The expected answer depends on the part: CONNECT after an earlier part, or OK after the
    // last, counts as a failure.
    if ((last && answer == Answer::Connect) || (!last && answer == Answer::Ok)) {
        Trace(first ? "lineMakeCall success...\n" : "lineDial success...\n");
        if (!last) {
            Trace("Ok to continue dialing.\n");
            return true;
        }
        callState_ = kStateConnected;
        Trace("Connected!  Starting communications!\n");
        // From here CommHandle hands out the port, and StopCall has to escape from data mode
        // before hanging up.
        connected_ = true;
        return true;
    }
    OnCallEnded(answer, timeoutMs);
    return false;
}

// Only the disconnected cases fill disconnectReason_. After a time-out or an abort the call state
// stays at dialling.
void TapiDialer::OnCallEnded(Answer answer, int timeoutMs)
{
    const auto disconnected = [this](const char* reason) {
        callState_ = kStateDisconnected;
        disconnectReason_ = reason;
        Trace(std::string(reason) + "\n");
    };
    switch (answer) {
    case Answer::Busy:
        callState_ = kStateBusy;
        SetFailure(EBUSY, "the modem answered BUSY");
        Trace("Line busy, shutting down\n");
        break;
    case Answer::NoAnswer:
        SetFailure(ETIMEDOUT, "the modem answered NO ANSWER");
        disconnected("Disconnected: No Answer");
        break;
    // Shares its reason text with NO ANSWER; only the error number tells the two apart.
    case Answer::NoCarrier:
        SetFailure(ECONNREFUSED, "the modem answered NO CARRIER");
        disconnected("Disconnected: No Answer");
        break;
    case Answer::NoDialTone:
        SetFailure(ENETDOWN, "the modem answered NO DIALTONE");
        disconnected("Disconnected: No Dial Tone");
        break;
    case Answer::Error:
        callState_ = kStateSpecialInfo;
        SetFailure(EINVAL, "the modem answered ERROR");
        Trace("Special Info, probably couldn't dial number\n");
        break;
    case Answer::TimedOut:
        SetFailure(ETIME, "the modem gave no answer within " + std::to_string(timeoutMs) + " ms");
        Trace("WAITTIMEDOUT\n");
        // The modem may still be dialling: any character cancels that.
        Write("\r");
        break;
    case Answer::Aborted:
        SetFailure(ECANCELED, "the call was stopped");
        Trace("WAITABORTED\n");
        break;
    case Answer::HungUp:
        SetFailure(EPIPE, "the line hung up");
        disconnected("Disconnected: Unknown reason");
        break;
    case Answer::Ok:
        SetFailure(EIO, "the modem answered OK instead of CONNECT");
        disconnected("Disconnected: Unknown reason");
        break;
    case Answer::Connect:
        SetFailure(EIO, "the modem answered CONNECT too early");
        disconnected("Disconnected: Unknown reason");
        break;
    }
}

void TapiDialer::StopCall()
{
    // The stopping_ check turns away a nested call, such as one made by a trace sink while the
    // hang-up is being traced.
    if (!inProgress_ || stopping_)
        return;
    stopping_ = true;
    Trace("Stopping Call in progress...\n");
    if (connected_ && line_.IsOpen()) {
        Trace("Dropping Call...\n");
        // Back to command mode: a guard time of silence around "+++".
        if (guardMs_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(guardMs_));
        // Sent without "\r", as the escape is the three characters alone between the silences.
        bool dropped = Write("+++");
        if (dropped && guardMs_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(guardMs_));
        reader_.Clear();
        // The first step that fails skips the rest; the port is closed below either way.
        dropped = dropped && WaitAnswer(answerMs_) == Answer::Ok && Write("ATH\r") &&
                  WaitAnswer(answerMs_) == Answer::Ok;
        Trace(dropped ? "Call Dropped.\n" : "Call timed out waiting for IDLE state.\n");
    }
    if (line_.IsOpen()) {
        Trace("Closing Line.\n");
        line_.Close();
        Trace("Line Closed.\n");
    }
    // Call state and failure reason are left alone, so they can still be read after the call.
    connected_ = false;
    inProgress_ = false;
    stopping_ = false;
    Trace("Call stopped\n");
}

} // namespace ky
