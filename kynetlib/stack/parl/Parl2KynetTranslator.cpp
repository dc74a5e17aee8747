#include "Parl2KynetTranslator.h"

#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

namespace ky {

namespace {

constexpr uint32_t kSuccess = 0xFF000000;
constexpr uint32_t kBadValue = 0xFF020002;

// The count field of an event is 8 bits: a longer list is refused, not cut.
constexpr uint16_t kMaxEventCount = 255;

uint8_t Count8(uint16_t count)
{
    return static_cast<uint8_t>(count);
}

// Marks what the events raised meanwhile answer (a command, a refusal).
template <typename T>
class AnsweringScope {
public:
    AnsweringScope(const T*& slot, const T* what) : slot_(slot) { slot_ = what; }
    ~AnsweringScope() { slot_ = nullptr; }
    AnsweringScope(const AnsweringScope&) = delete;
    AnsweringScope& operator=(const AnsweringScope&) = delete;

private:
    const T*& slot_;
};

} // namespace

Parl2KynetTranslator::Parl2KynetTranslator()
    : command_(kLevelCapacity, kListCapacity, kListCapacity, kListCapacity),
      saved_(kLevelCapacity, kListCapacity, kListCapacity, kListCapacity)
{
    command_.defaultLevel = 0;
    command_.defaultVerb = 0;
    command_.defaultB = 0;
    parser_.SetRecord(&command_);
    parser_.Reset();
}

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

void Parl2KynetTranslator::SetDefaultLevel(uint16_t level)
{
    std::lock_guard<CriticalSection> guard(lock_);
    command_.defaultLevel = level;
}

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
    bool result = false;
    if (bytes == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
        result = ReceiveChar(bytes[i]);
    return result;
}

bool Parl2KynetTranslator::ReceiveChar(uint8_t character)
{
    std::lock_guard<CriticalSection> guard(lock_);
    if (events_ == nullptr)
        return false;
    const uint64_t at = received_.load(std::memory_order_relaxed);
    received_.store(at + 1, std::memory_order_release);
    const int32_t result = parser_.Parse(character);
    if (parser_.BeganCommand())
        commandBegan_ = at;
    if (result == ParlParse::kInProgress) {
        // Part of an echo (or of noise before one): kept until something
        // ends it. Of a longer run only the end can be an echo of ours.
        if (echo_.empty())
            echoBegan_ = at;
        if (echo_.size() >= 2 * kMaxEcho) {
            if (!echoCut_)
                Ky_Debug(4, "Parl: more than %u characters with no answer on the line, the oldest dropped\n",
                         static_cast<unsigned>(kMaxEcho));
            echoCut_ = true;
            echo_.erase(0, kMaxEcho);
            echoBegan_ += kMaxEcho;
        }
        echo_.push_back(static_cast<char>(character));
        return true;
    }
    // A system refuses with "X" instead of a command's terminator, and with
    // "?" instead of the character where its text stops forming a command:
    // the refusal carries the text before it, whose end is the echo that
    // names the command.
    std::optional<ParlRefusal> refused;
    const bool refusalMark = character == 'X' || character == 'x' || character == '?';
    if (refusalMark && (result == ParlParse::kError || result == ParlParse::kCancelled))
        refused.emplace(ParlRefusal {echo_, character == '?' ? '?' : 'X', echo_.empty() ? at : echoBegan_});
    echo_.clear();
    echoCut_ = false;
    switch (result) {
    case ParlParse::kComplete:
        answerState_ = kComplete;
        OnComplete();
        break;
    case ParlParse::kError:
    case ParlParse::kCancelled: {
        AnsweringScope<ParlRefusal> refusal(refused_, refused ? &*refused : nullptr);
        RaiseError(result == ParlParse::kError ? kCodeRejected : kCodeCancelled);
        Finish();
        break;
    }
    case ParlParse::kListOpen:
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
    return true;
}

void Parl2KynetTranslator::RaiseError(uint16_t code)
{
    events_->TxEvent(0, kErrorSeverity, code, 0, nullptr);
}

void Parl2KynetTranslator::Finish()
{
    answerState_ = kIdle;
    pending_ = false;
}

void Parl2KynetTranslator::OnComplete()
{
    ParlCommand& c = command_;
    const uint8_t kind = c.kind;
    if (kind == ParlCommand::kStatus || kind == ParlCommand::kGainStatus) {
        saved_ = c;
        savedBegan_ = commandBegan_;
        pending_ = true;
        return;
    }
    const bool hasIn = c.inputs.count != 0, hasOut = c.outputs.count != 0;
    IKynetCVEventRefinement& ev = *events_;
    const ParlAnswerKey key(c);  // as written, before the numbers become 0-based
    answerBegan_ = commandBegan_;
    AnsweringScope<ParlAnswerKey> answering(answering_, &key);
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
    if (answerState_ != kListOpen) {
        RaiseError(kCodeRejected);
        Finish();
        return;
    }
    IKynetCVEventRefinement& ev = *events_;
    ParlCommand& s = saved_;
    ParlList& answer = command_.outputs; // the numbers inside the parentheses
    const bool hasIn = s.inputs.count != 0, hasOut = s.outputs.count != 0;
    const ParlAnswerKey key(s);  // the status command, as written
    answerBegan_ = savedBegan_;
    AnsweringScope<ParlAnswerKey> answering(answering_, &key);
    if (command_.Overflowed() || answer.count > kMaxEventCount) {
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
    if (answer.empty())
        answer.push_back(ok ? 'T' : 'X');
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
            uint16_t list[256];
            uint16_t count = 256;
            code = rq.TxGetSwitchListRequest(in[0], list, count);
            if (code != kSuccess)
                return false;
            answer = "T( ";
            for (uint16_t i = 0; i < std::min<uint16_t>(count, 256); ++i)
            {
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
        if ((nIn != 0) != (nOut != 0) && nIn <= kMaxEventCount && nOut <= kMaxEventCount) {
            const int16_t value = c.values.count ? c.Value(0) : 0;
            code = nIn ? rq.TxGainRequest(in, Count8(nIn), c.gainMode, 0, value)
                       : rq.TxGainRequest(out, Count8(nOut), c.gainMode, 1, value);
        }
        break;
    case ParlCommand::kGainStatus:
        if ((nIn == 1) != (nOut == 1) && nIn + nOut == 1) {
            uint16_t value = 0;
            code = nIn ? rq.TxGetGainRequest(in[0], 0, value) : rq.TxGetGainRequest(out[0], 1, value);
            if (code != kSuccess)
                return false;
            answer = "T( ";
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
    parser_.Reset();
    const uint32_t room = *capacity;
    uint32_t used = 0;
    bool result = false;
    for (int32_t i = 0; i < length; ++i) {
        char scratch[kScratchSize];
        uint32_t scratchLength = kScratchSize;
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
