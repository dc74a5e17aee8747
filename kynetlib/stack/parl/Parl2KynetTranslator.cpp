/*
 * Turns characters from a command line into event calls and command text into request calls, with
 * one lock and one running parser shared by both directions. An incoming character is first tried
 * as the end of an awaited command's answer; only when it is not does it join the kept text and go
 * to the running parser. Both routes end in the same raising code, which checks the lists, makes
 * the numbers 0-based and calls the event target. In the other direction the parsed command is
 * executed against the request target, and the reply text takes the place of the command's last
 * character.
 */
#include "Parl2KynetTranslator.h"

#include "stack/diag/DiagnosticLogs.h"

#include "ParlRefusal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace ky {

namespace {

// A request counts as done only when it returns exactly this value; Execute treats every other
// code as a refusal.
constexpr uint32_t kSuccess = 0xFF000000;
// An event call that returns this is followed by the error event, so the receiver still gets an
// answer.
constexpr uint32_t kBadValue = 0xFF020002;

// The count field of an event is 8 bits: a longer list is refused, not cut.
constexpr uint16_t kMaxEventCount = 255;

// Cuts to the low 8 bits without a check, so 256 would become 0: callers compare the count with
// kMaxEventCount first.
uint8_t Count8(uint16_t count)
{
    return static_cast<uint8_t>(count);
}

// Takes uint8_t because toupper is undefined for negative values other than EOF, which a plain
// char above 127 can be.
char Upper(uint8_t c)
{
    return static_cast<char>(std::toupper(c));
}

// Marks which awaited command the events raised meanwhile answer.
class AnsweringScope {
public:
    // The id is visible through AnsweringId just as long as the scope lives, and the destructor
    // puts 0 back on every way out. Events must therefore be raised before the scope ends.
    AnsweringScope(uint64_t& slot, uint64_t id) : slot_(slot) { slot_ = id; }
    ~AnsweringScope() { slot_ = 0; }
    AnsweringScope(const AnsweringScope&) = delete;
    AnsweringScope& operator=(const AnsweringScope&) = delete;

private:
    uint64_t& slot_;
};

} // namespace

// All three records get the same capacities, because whole records are later copied from one to
// another. The running parser writes into command_ for the translator's whole life.
Parl2KynetTranslator::Parl2KynetTranslator()
    : command_(NewRecord()), saved_(NewRecord()), status_(NewRecord())
{
    command_.defaultLevel = 0;
    command_.defaultVerb = 0;
    command_.defaultB = 0;
    parser_.SetRecord(&command_);
    parser_.Reset();
}

// The target is not owned. Events are raised under the same lock, so once this returns no other
// thread is still inside a call to the previous target.
bool Parl2KynetTranslator::SetEventTarget(IKynetCVEventRefinement* target)
{
    std::lock_guard<CriticalSection> guard(lock_);
    const bool had = events_ != nullptr;
    events_ = target;
    return had;
}

bool Parl2KynetTranslator::SetRequestTarget(IKynetCVRequestRefinement* target)
{
    std::lock_guard<CriticalSection> guard(lock_);
    const bool had = requests_ != nullptr;
    requests_ = target;
    return had;
}

// With no awaited commands set, ReadAnswer declines each character and the running parser reads
// all the text.
bool Parl2KynetTranslator::SetAwaited(IParlAwaited* awaited)
{
    std::lock_guard<CriticalSection> guard(lock_);
    const bool had = awaited_ != nullptr;
    awaited_ = awaited;
    return had;
}

ParlCommand Parl2KynetTranslator::NewRecord()
{
    return ParlCommand(kLevelCapacity, kListCapacity, kListCapacity, kListCapacity);
}

void Parl2KynetTranslator::SetDefaultLevel(uint16_t level)
{
    std::lock_guard<CriticalSection> guard(lock_);
    command_.defaultLevel = level;
}

// Changes the record in place and must run once per command, as a second pass would subtract
// again. On false the numbers before the bad one are already lowered: inputs 3, 0 leave 2, 0, so
// the caller has to give the record up.
bool Parl2KynetTranslator::ToZeroBased(ParlCommand& c)
{
    for (ParlList* list : {&c.inputs, &c.outputs}) {
        for (uint16_t i = 0; i < list->count; ++i) {
            // 0 has no 0-based number, 65535 is an over-long number.
            if (list->entries[i] == 0 || list->entries[i] == 0xFFFF)
                return false;
            --list->entries[i];
        }
    }
    return true;
}

bool Parl2KynetTranslator::ReceiveData(const uint8_t* bytes, int32_t count)
{
    if (bytes == nullptr || count <= 0)
        return false;
    std::lock_guard<CriticalSection> guard(lock_);
    // Without an event target the chunk is neither read nor counted. Past this check events_ stays
    // set while the lock is held, which is why the raising methods use it without testing it.
    if (events_ == nullptr)
        return false;
    // The chunk was read from the line before anything written from now on.
    const uint64_t first = received_.fetch_add(static_cast<uint64_t>(count), std::memory_order_acq_rel);
    // Positions run on across chunks: if 100 characters came before, a chunk of 5 stands at 100 to
    // 104 and Received already reports 105 while the first is being read.
    for (int32_t i = 0; i < count; ++i)
        Read(bytes[i], first + static_cast<uint64_t>(i));
    return true;
}

bool Parl2KynetTranslator::ReceiveChar(uint8_t character)
{
    return ReceiveData(&character, 1);
}

void Parl2KynetTranslator::Read(uint8_t character, uint64_t at)
{
    // Answers are tried before the character is stored, so the readers below see echo_ without the
    // current character and have to add it themselves.
    if (ReadAnswer(character, at)) {
        // The answer ends what the line held: the next text starts afresh.
        echo_.clear();
        echoCut_ = false;
        // The running parser has already consumed the answer's earlier characters; without a
        // restart it would join that half command to the next text.
        parser_.Restart();
        Finish();
        return;
    }
    // Of a longer run with no answer only the end can be an echo of ours.
    if (echo_.empty())
        echoBegan_ = at;
    // Cutting at twice the limit moves the kept text once per kMaxEcho characters instead of once
    // per character. At 1048576 characters the oldest 524288 go, and echoBegan_ advances by as
    // much so that it still gives the position of echo_[0].
    if (echo_.size() >= 2 * kMaxEcho) {
        if (!echoCut_)
            Ky_Debug(4, "Parl: more than %u characters with no answer on the line, the oldest dropped\n",
                     static_cast<unsigned>(kMaxEcho));
        echoCut_ = true;
        echo_.erase(0, kMaxEcho);
        echoBegan_ += kMaxEcho;
    }
    echo_.push_back(static_cast<char>(character));
    RunParser(character);
}

bool Parl2KynetTranslator::ReadAnswer(uint8_t character, uint64_t at)
{
    if (awaited_ == nullptr)
        return false;
    const char upper = Upper(character);
    if (upper == 'T')
        return ReadEcho(character, at);
    // A system refuses with "X" instead of a command's terminator, and with
    // "?" instead of the character where its text stops forming a command.
    if (upper == 'X' || character == '?')
        return ReadRefusal(character, at);
    // A closing parenthesis can end an awaited answer only after the echo of a status command has
    // set statusId_.
    if (character == ')' && statusId_ != 0)
        return ReadStatusList();
    return false;
}

bool Parl2KynetTranslator::ReadEcho(uint8_t character, uint64_t at)
{
    // The echo ends with this character: its first one stands this far back.
    const auto echoes = [&](const std::string& text) {
        // The last character is compared first because it is the one not yet in echo_; the other n
        // - 1 are compared with the end of echo_. For a text of 8 with 10 characters held, the
        // comparison starts at index 3. Case is ignored throughout.
        const size_t n = text.size();
        if (n == 0 || Upper(static_cast<uint8_t>(text[n - 1])) != Upper(character) || echo_.size() < n - 1)
            return false;
        const size_t start = echo_.size() - (n - 1);
        for (size_t i = 0; i + 1 < n; ++i)
            if (Upper(static_cast<uint8_t>(echo_[start + i])) != Upper(static_cast<uint8_t>(text[i])))
                return false;
        return true;
    };
    std::string text;
    const uint64_t id = awaited_->FindAwaited(
        [&](uint64_t candidate, const std::string& written, uint64_t writtenAt) -> size_t {
            // A status command whose echo has come now waits for its list, so the same echo must
            // not match it again.
            if (candidate == statusId_ || !echoes(written))
                return 0;
            // Its first character was on the line before the command was written.
            if (at + 1 - written.size() < writtenAt)
                return 0;
            // 0 means no match, so a match is reported as its length plus one.
            return written.size() + 1;
        },
        text);
    if (id == 0)
        return false;
    // What precedes the echo is the held text less the echo's own stored part: 10 held and a text
    // of 8 give 10 - 7 = 3 characters.
    DropBefore(echo_.size() - (text.size() - 1), text);
    // The event is the command's as written (the echo is the same text).
    ParlCommand command = NewRecord();
    // A parser and record of its own keep the running parser's half-read state out of this command
    // and leave command_ untouched.
    ParlParse parser;
    parser.SetRecord(&command);
    parser.Reset();
    for (char c : text)
        parser.Parse(static_cast<uint8_t>(c));
    if (command.kind == ParlCommand::kStatus || command.kind == ParlCommand::kGainStatus) {
        // Answered by the list that follows.
        statusId_ = id;
        // Kept with its numbers still 1-based; RaiseStatus converts them when the list arrives.
        status_ = command;
        return true;
    }
    AnsweringScope answering(answeringId_, id);
    RaiseCommand(command);
    return true;
}

bool Parl2KynetTranslator::ReadRefusal(uint8_t character, uint64_t at)
{
    // With no text before it, the refusal stands where its mark does.
    const ParlRefusal refusal {echo_, character == '?' ? '?' : 'X', echo_.empty() ? at : echoBegan_};
    std::string text;
    const uint64_t id = awaited_->FindAwaited(
        [&](uint64_t candidate, const std::string& written, uint64_t writtenAt) -> size_t {
            // Once its echo has been read in full, a status command can no longer be refused by a
            // beginning of that echo.
            return candidate == statusId_ ? 0 : refusal.Echoed(written, writtenAt);
        },
        text);
    if (id == 0)
        return false;
    // Echoed gives the matched length plus one, so taking 1 off leaves the characters of the echo
    // that came before the mark.
    DropBefore(echo_.size() - (refusal.Echoed(text) - 1), text);
    AnsweringScope answering(answeringId_, id);
    RaiseError(refusal.mark == 'X' ? kCodeCancelled : kCodeRejected);
    return true;
}

bool Parl2KynetTranslator::ReadStatusList()
{
    // A request that ended after its echo (its time-out ran out) is answered
    // by nothing any more: its list is text that answers nothing.
    std::string waiting;
    const uint64_t echoed = statusId_;
    // Used as a plain lookup: it tells whether the command remembered in statusId_ is still
    // awaited, without comparing any text.
    const auto isEchoed = [echoed](uint64_t id, const std::string&, uint64_t) -> size_t {
        return id == echoed ? 1 : 0;
    };
    if (awaited_->FindAwaited(isEchoed, waiting) == 0) {
        Ky_Debug(4, "Parl: the status request whose echo came has ended; its list answers nothing\n");
        statusId_ = 0;
        return false;
    }
    // The list is the end of the text: from its last "(" to this ")".
    const size_t open = echo_.rfind('(');
    if (open == std::string::npos)
        return false;
    ParlCommand list = NewRecord();
    ParlParse parser;
    parser.SetRecord(&list);
    parser.Reset();
    int32_t result = ParlParse::kInProgress;
    // Runs one step past the end of echo_ to feed the closing parenthesis, which has not been
    // stored yet.
    for (size_t i = open; i <= echo_.size(); ++i) {
        result = parser.Parse(static_cast<uint8_t>(i < echo_.size() ? echo_[i] : ')'));
        if (result == ParlParse::kError || result == ParlParse::kCancelled)
            return false;  // no list: noise, the list may still come
    }
    // statusId_ stays set here, so a later list can still answer the command.
    if (result != ParlParse::kListClose)
        return false;
    DropBefore(open, "its status list");
    const uint64_t id = statusId_;
    // Cleared before the event goes out, so one status command takes one list; the id is copied
    // first for the scope below.
    statusId_ = 0;
    AnsweringScope answering(answeringId_, id);
    RaiseStatus(status_, list);
    return true;
}

// Only traces. The text itself goes when Read clears echo_ after the answer.
void Parl2KynetTranslator::DropBefore(size_t count, const std::string& text)
{
    if (count != 0)
        Ky_Debug(4, "Parl: %zu characters before the answer to %s answer nothing, dropped\n", count,
                 text.substr(0, 32).c_str());
}

void Parl2KynetTranslator::RunParser(uint8_t character)
{
    switch (parser_.Parse(character)) {
    case ParlParse::kComplete:
        // A status command passes through three states: complete here, list open at "(", and idle
        // again once RaiseStatus is done with the list.
        answerState_ = kComplete;
        OnComplete();
        break;
    case ParlParse::kError:
        // Finish also forgets a pending status command, so a list that follows rejected text is
        // refused instead of being matched to the older command.
        RaiseError(kCodeRejected);
        Finish();
        break;
    case ParlParse::kCancelled:
        RaiseError(kCodeCancelled);
        Finish();
        break;
    case ParlParse::kListOpen:
        // pending_ is set only by a status command that this parser itself completed, so a list
        // without one is an error.
        if (!pending_) {
            RaiseError(kCodeRejected);
            Finish();
        } else {
            answerState_ = kListOpen;
        }
        break;
    case ParlParse::kListClose:
        OnListClose();
        break;
    default:
        break;
    }
}

void Parl2KynetTranslator::RaiseError(uint16_t code)
{
    events_->TxEvent(0, kErrorSeverity, code, 0, nullptr);
}

// Resets the answer state only; the parser's own position in the text is left alone, which is why
// Read restarts it separately.
void Parl2KynetTranslator::Finish()
{
    answerState_ = kIdle;
    pending_ = false;
}

void Parl2KynetTranslator::OnComplete()
{
    if (command_.kind == ParlCommand::kStatus || command_.kind == ParlCommand::kGainStatus) {
        // Copied because the parser goes on writing into command_: by the time the list closes,
        // command_ holds the list and saved_ the question.
        saved_ = command_;
        pending_ = true;
        return;
    }
    RaiseCommand(command_);
}

// Handles the kinds in three steps: those whose event carries no numbers leave at once, the others
// have their lists checked and made 0-based, then one event is raised. The record is altered on
// the way and is not usable as 1-based afterwards.
void Parl2KynetTranslator::RaiseCommand(ParlCommand& c)
{
    const uint8_t kind = c.kind;
    const bool hasIn = c.inputs.count != 0, hasOut = c.outputs.count != 0;
    IKynetCVEventRefinement& ev = *events_;
    switch (kind) {
    case ParlCommand::kConnect:
    case ParlCommand::kDisconnect:
    case ParlCommand::kGainSet:
    case ParlCommand::kOneToAll:
        break;
    case ParlCommand::kPreset:
    case ParlCommand::kLocalPreset:
        ev.TxAcknowledge(0, 0);
        Finish();
        return;
    case ParlCommand::kDisconnectAll:
        ev.TxDisconnectAllShortEvent(0, 0);
        Finish();
        return;
    default:
        return;
    }
    // True when both sides are given as well as when neither is: these kinds need exactly one.
    if ((kind == ParlCommand::kDisconnect || kind == ParlCommand::kGainSet) && hasIn == hasOut) {
        RaiseError(kCodeRejected);
        Finish();
        return;
    }
    if (!ToZeroBased(c) || c.Overflowed() || c.inputs.count > kMaxEventCount || c.outputs.count > kMaxEventCount) {
        RaiseError(kCodeRejected);
        Finish();
        return;
    }
    switch (kind) {
    case ParlCommand::kConnect:
        if (hasIn && hasOut) {
            // Only the first input is sent. Input 3 with outputs 5 and 6 goes out as input 2,
            // count 2, outputs 4 and 5.
            if (ev.TxInputStatusShortEvent(0, 0, c.inputs.entries[0], Count8(c.outputs.count),
                                           c.outputs.entries.data()) == kBadValue)
                RaiseError(kCodeRejected);  // more outputs than one event holds
        } else {
            RaiseError(kCodeRejected);
        }
        break;
    case ParlCommand::kDisconnect:
        if (hasIn)
            ev.TxStatusShortEvent(0, 0, Count8(c.inputs.count), c.inputs.entries.data());
        else if (ev.TxOutputsFreeShortEvent(0, 0, Count8(c.outputs.count), c.outputs.entries.data()) == kBadValue)
            RaiseError(kCodeRejected);
        break;
    case ParlCommand::kGainSet:
        if (hasIn)
            ev.TxGainStatusShortEvent(0, 0, 0, c.inputs.entries[0], static_cast<int16_t>(c.gainMode));
        else
            ev.TxGainStatusShortEvent(0, 0, 1, c.outputs.entries[0], static_cast<int16_t>(c.gainMode));
        break;
    case ParlCommand::kOneToAll:
        if (hasIn)
            ev.TxChangeToAllShortEvent(0, 0, c.inputs.entries[0]);
        else
            RaiseError(kCodeRejected);
        break;
    default:
        break;
    }
    Finish();
}

void Parl2KynetTranslator::OnListClose()
{
    // Reached with another state when a ")" comes with no accepted "(" before it; saved_ would
    // then hold an old or empty command.
    if (answerState_ != kListOpen) {
        RaiseError(kCodeRejected);
        Finish();
        return;
    }
    RaiseStatus(saved_, command_);
}

void Parl2KynetTranslator::RaiseStatus(ParlCommand& s, ParlCommand& list)
{
    IKynetCVEventRefinement& ev = *events_;
    ParlList& answer = list.outputs; // the numbers inside the parentheses
    const bool hasIn = s.inputs.count != 0, hasOut = s.outputs.count != 0;
    if (list.Overflowed() || answer.count > kMaxEventCount) {
        RaiseError(kCodeRejected);  // an answer list longer than its field
        Finish();
        return;
    }
    switch (s.kind) {
    case ParlCommand::kStatus: {
        if (!ToZeroBased(s)) {
            RaiseError(kCodeRejected);
            break;
        }
        // The answer numbers are inputs or outputs too; a 0 among them is refused.
        for (uint16_t i = 0; i < answer.count; ++i) {
            if (answer.entries[i] == 0 || answer.entries[i] == 0xFFFF) {
                RaiseError(kCodeRejected);
                Finish();
                return;
            }
            --answer.entries[i];
        }
        if (s.inputs.count == 1 && !hasOut) {
            if (ev.TxInputStatusEvent(0, 0, s.inputs.entries[0], Count8(answer.count), answer.entries.data()) ==
                kBadValue)
                RaiseError(kCodeRejected);  // more outputs than one event holds
        } else if (!hasIn && s.outputs.count == 1) {
            // An empty list means the output has no source, and 0xFFFF says so in the event.
            // Execute does the reverse and writes an empty list for that value.
            if (answer.count == 0)
                answer.entries[0] = 0xFFFF;
            ev.TxStatusEvent(0, 0, 1, answer.entries.data(), s.outputs.entries.data());
        } else if (!hasIn && s.outputs.count > 1) {
            // One source per output: an answer shorter than the output list
            // would leave sources unread, so it is refused.
            if (answer.count < s.outputs.count || s.outputs.count > kMaxEventCount)
                RaiseError(kCodeRejected);
            else
                ev.TxStatusEvent(0, 0, Count8(s.outputs.count), answer.entries.data(), s.outputs.entries.data());
        } else {
            RaiseError(kCodeRejected);
        }
        break;
    }
    case ParlCommand::kGainStatus:
        if (hasIn == hasOut || !ToZeroBased(s)) {
            RaiseError(kCodeRejected);
            break;
        }
        if (answer.count == 0) {
            RaiseError(kCodeRejected);
            break;
        }
        // The answer is a gain value and not a number of an input or output, so it is passed on
        // without subtracting 1.
        ev.TxGainStatusEvent(0, 0, hasIn ? 0 : 1, hasIn ? s.inputs.entries[0] : s.outputs.entries[0],
                             static_cast<int16_t>(answer.entries[0]));
        break;
    case ParlCommand::kGainSet:
        return;
    default:
        RaiseError(kCodeRejected);
        break;
    }
    Finish();
}

// ---- device side

bool Parl2KynetTranslator::SendChar(uint8_t character, char* reply, uint32_t* capacity)
{
    std::lock_guard<CriticalSection> guard(lock_);
    return SendCharLocked(character, reply, capacity);
}

// Expects the lock to be held. Until a command is complete, each character is answered by itself,
// or by "?" or "X" when the parser rejects or cancels; the true returned then means a reply was
// written, not that the text was accepted.
bool Parl2KynetTranslator::SendCharLocked(uint8_t character, char* reply, uint32_t* capacity)
{
    if (reply == nullptr || capacity == nullptr || *capacity < 1)
        return false;
    if (requests_ == nullptr) {
        reply[0] = 'X';
        *capacity = 1;
        return false;
    }
    const int32_t result = parser_.Parse(character);
    if (result != ParlParse::kComplete) {
        reply[0] = result == ParlParse::kError ? '?' : result == ParlParse::kCancelled ? 'X'
                                                                                        : static_cast<char>(character);
        *capacity = 1;
        return true;
    }
    std::string answer;
    const bool ok = Execute(answer);
    // A status command fills in its own answer; the rest are answered by one letter. As this
    // stands where the last character would, the reply to an accepted command reads like its echo.
    if (answer.empty())
        answer.push_back(ok ? 'T' : 'X');
    // Too little room yields no partial answer: the length is set to 0 and the buffer is left as
    // it was.
    if (answer.size() > *capacity) {
        *capacity = 0;
        return false;
    }
    std::memcpy(reply, answer.data(), answer.size());
    *capacity = static_cast<uint32_t>(answer.size());
    return true;
}

bool Parl2KynetTranslator::Execute(std::string& answer)
{
    ParlCommand& c = command_;
    IKynetCVRequestRefinement& rq = *requests_;
    // A list longer than its room is refused whole: nothing is sent.
    if (c.Overflowed())
        return false;
    // The global preset number is written as it is; every other number is 1-based.
    if (c.kind == ParlCommand::kPreset)
        return c.outputs.count != 0 && rq.TxExecuteGlobalPresetRequest(c.outputs.entries[0]) == kSuccess;
    if (!ToZeroBased(c))
        return false;
    const uint16_t nIn = c.inputs.count, nOut = c.outputs.count;
    const uint16_t* in = c.inputs.entries.data();
    const uint16_t* out = c.outputs.entries.data();
    // Not the success code, so a command whose inputs and outputs fit none of the cases below
    // falls through and is refused.
    uint32_t code = 0;
    switch (c.kind) {
    case ParlCommand::kConnect:
        if (nIn == 1 && nOut != 0)
            code = rq.TxExecuteSwitchRequest(in[0], out, nOut);
        else if (nIn > 1 && nOut != 0)
            code = rq.TxSwitchRequest(in, nIn, out, nOut);
        break;
    case ParlCommand::kStatus:
        if (nIn == 1 && nOut == 0) {
            // Even 256 numbers of five digits, each with its space, make 256 * 6 + 4 = 1540
            // characters, well within the scratch buffer of SendCommand.
            uint16_t list[256];
            uint16_t count = 256;
            code = rq.TxGetSwitchListRequest(in[0], list, count);
            if (code != kSuccess)
                return false;
            answer = "T( ";
            // The bound keeps the loop inside list whatever count comes back.
            for (uint16_t i = 0; i < std::min<uint16_t>(count, 256); ++i)
            {
                // The sum is wider than 16 bits, so it cannot wrap to 0. Outputs 2 and 4 are
                // written as "T( 3 5 )".
                answer += std::to_string(list[i] + 1u);
                answer += ' ';
            }
            answer += ")";
            return true;
        }
        if (nIn == 0 && nOut == 1) {
            uint16_t source = 0xFFFF;
            code = rq.TxStatusRequest(out[0], source);
            if (code != kSuccess)
                return false;
            answer = "T( ";
            if (source != 0xFFFF)
                answer += std::to_string(source + 1u);
            answer += " )";
            return true;
        }
        break;
    case ParlCommand::kDisconnect:
        if (nIn != 0 && nOut == 0)
            code = rq.TxSourceDisconnectRequest(in, nIn);
        else if (nIn == 0 && nOut != 0)
            code = rq.TxDestinationDisconnectRequest(out, nOut);
        break;
    case ParlCommand::kLocalPreset:
        if (nOut != 0)
            code = rq.TxExecuteLocalPresetsRequest(out, nOut);
        break;
    case ParlCommand::kDisconnectAll:
        code = rq.TxDisconnectAllRequest();
        break;
    case ParlCommand::kGainSet:
        // Exactly one side may be given, and its count must fit the 8 bits Count8 leaves.
        if ((nIn != 0) != (nOut != 0) && nIn <= kMaxEventCount && nOut <= kMaxEventCount) {
            const int16_t value = c.values.count ? c.Value(0) : 0;
            code = nIn ? rq.TxGainRequest(in, Count8(nIn), c.gainMode, 0, value)
                       : rq.TxGainRequest(out, Count8(nOut), c.gainMode, 1, value);
        }
        break;
    case ParlCommand::kGainStatus:
        // The sum rules out a single number on one side beside several on the other, such as one
        // input with two outputs.
        if ((nIn == 1) != (nOut == 1) && nIn + nOut == 1) {
            uint16_t value = 0;
            code = nIn ? rq.TxGetGainRequest(in[0], 0, value) : rq.TxGetGainRequest(out[0], 1, value);
            if (code != kSuccess)
                return false;
            answer = "T( ";
            // The value arrives unsigned but is written as signed: 0xFFF6 becomes -10.
            answer += std::to_string(static_cast<int16_t>(value));
            answer += " )";
            return true;
        }
        break;
    case ParlCommand::kOneToAll:
        if (nIn != 0)
            code = rq.TxOneToAllRequest(in[0]);
        break;
    default:
        break;
    }
    return code == kSuccess;
}

bool Parl2KynetTranslator::SendCommand(const char* text, int32_t length, char* reply, uint32_t* capacity)
{
    if (text == nullptr || reply == nullptr || capacity == nullptr || length <= 0 || *capacity < 1)
        return false;
    std::lock_guard<CriticalSection> guard(lock_);
    // Drops whatever half command earlier text left in the shared parser, so this text is read
    // from its start.
    parser_.Reset();
    const uint32_t room = *capacity;
    uint32_t used = 0;
    bool result = false;
    for (int32_t i = 0; i < length; ++i) {
        char scratch[kScratchSize];
        uint32_t scratchLength = kScratchSize;
        // Overwritten for each character, so the value returned at the end is that of the last
        // one.
        result = SendCharLocked(static_cast<uint8_t>(text[i]), scratch, &scratchLength);
        // Room is kept for the terminating NUL.
        if (used + scratchLength + 1 > room) {
            reply[used] = '\0';
            *capacity = used;
            return false;
        }
        std::memcpy(reply + used, scratch, scratchLength);
        used += scratchLength;
    }
    reply[used] = '\0';
    *capacity = used;
    return result;
}

} // namespace ky
