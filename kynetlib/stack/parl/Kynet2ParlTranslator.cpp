/*
 * Builds each command in a local string and passes the finished text through Send to the current
 * output. Handlers for a single input or output number check it against 65535 themselves, while
 * those for a list leave that to AppendList and drop the command when it returns false. Switch,
 * multi-status and range requests fan out into the single-command handlers, so one request can
 * make several commands. Send reads the output pointer afresh under the lock, so text gets out
 * only after SetOutput has been given an output.
 */
#include "Kynet2ParlTranslator.h"

#include "stack/diag/DiagnosticLogs.h"

#include <mutex>
#include <type_traits>

namespace ky {

namespace {

// Appends pieces one at a time (a chain of operator+ trips a false g++ 12
// warning at -O3).
void Add(std::string&) {}

// Peels off one piece per call and recurses on the rest, until the empty overload above ends it.
template <class First, class... Rest>
void Add(std::string& text, const First& first, const Rest&... rest)
{
    // A char is integral too, so a single character passed as a piece would come out as its code
    // ('i' as 105). Pass such a piece as a string or append it with +=.
    if constexpr (std::is_integral_v<First>)
        text += std::to_string(first);
    else
        text += first;
    Add(text, rest...);
}

template <class... Parts>
std::string Text(const Parts&... parts)
{
    std::string text;
    text.reserve(32);
    Add(text, parts...);
    return text;
}

} // namespace

// The lock covers the pointer, not a call in progress: a Send that has already read the old output
// still uses it after this returns, so the old output has to outlive such a call. Null turns
// sending off.
bool Kynet2ParlTranslator::SetOutput(IParl* output)
{
    std::lock_guard<CriticalSection> guard(lock_);
    const bool had = output_ != nullptr;
    output_ = output;
    return had;
}

IParl* Kynet2ParlTranslator::Output()
{
    std::lock_guard<CriticalSection> guard(lock_);
    return output_;
}

void Kynet2ParlTranslator::Send(const std::string& text)
{
    // One copy serves both the null test and the call, so a concurrent SetOutput cannot slip in
    // between, and the lock is not held during the write.
    IParl* out = Output();
    if (out == nullptr)
        return;
    char reply[kReplyCapacity];
    uint32_t capacity = kReplyCapacity;
    // The reply (the line's echo of a local write) is not used.
    (void)out->SendCommand(text.data(), static_cast<int32_t>(text.size()), reply, &capacity);
}

// On false the text may already hold part of the list: {0, 65535} leaves "1," behind. Callers must
// then discard the whole string. {0, 2, 5} appends "1,3,6".
bool Kynet2ParlTranslator::AppendList(std::string& text, const uint16_t* list, uint32_t count)
{
    if (list == nullptr || count == 0)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (list[i] == 0xFFFF)
            return false;
        if (i != 0)
            text += ',';
        text += std::to_string(list[i] + 1u);
    }
    return true;
}

// Level 2, input 4 and outputs {0, 7} give "cl2i5o1,8t".
void Kynet2ParlTranslator::RxExecuteSwitchRequest(uint16_t level, uint32_t, uint16_t input,
                                                  const uint16_t* outputs, uint16_t count)
{
    // Only saves building text nobody would take; Send tests the output again, as it may change in
    // between.
    if (Output() == nullptr || input == 0xFFFF)
        return;
    std::string text = Text("cl", level, "i", input + 1u, "o");
    if (!AppendList(text, outputs, count))
        return;
    text += 't';
    Send(text);
}

void Kynet2ParlTranslator::RxSwitchRequest(uint16_t level, uint32_t target, uint16_t inputCount,
                                           const uint16_t* inputs, uint16_t outputCount, const uint16_t* outputs)
{
    if (inputCount == 0 || outputCount == 0 || inputs == nullptr || outputs == nullptr)
        return;
    // A single input takes the whole output list in one command instead of one command per output.
    if (inputCount == 1) {
        RxExecuteSwitchRequest(level, target, inputs[0], outputs, outputCount);
        return;
    }
    // Input k to output k, the last input to the outputs that remain. More
    // inputs than outputs has no output left for the extra inputs.
    if (inputCount > outputCount)
        return;
    // Inputs {3, 4} on outputs {0, 1, 2} at level 1 give "cl1i4o1t" here and then "cl1i5o2,3t"
    // from the call below.
    for (uint16_t k = 0; k + 1 < inputCount; ++k)
        RxExecuteSwitchRequest(level, target, inputs[k], outputs + k, 1);
    const uint16_t last = inputCount - 1;
    // The last input never gets an empty list, since there are at least as many outputs as inputs
    // by now.
    RxExecuteSwitchRequest(level, target, inputs[last], outputs + last, outputCount - last);
}

void Kynet2ParlTranslator::RxStatusRequest(uint16_t level, uint32_t, uint16_t output)
{
    if (output == 0xFFFF)
        return;
    Send(Text("sl", level, "o", output + 1u, "t"));
}

// Each output gets a command of its own, so an entry of 65535 is skipped alone: {0, 65535, 2} at
// level 1 still sends "sl1o1t" and "sl1o3t".
void Kynet2ParlTranslator::RxMultiStatusRequest(uint16_t level, uint32_t target, const uint16_t* outputs,
                                                uint16_t count)
{
    if (outputs == nullptr)
        return;
    for (uint16_t i = 0; i < count; ++i)
        RxStatusRequest(level, target, outputs[i]);
}

// Counts from output 0 whatever the third argument holds: a count of 3 asks for the outputs
// written 1, 2 and 3. The index stays below 65535, so no output in the range is skipped.
void Kynet2ParlTranslator::RxOutputStatusRangeRequest(uint16_t level, uint32_t target, uint16_t, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        RxStatusRequest(level, target, i);
}

void Kynet2ParlTranslator::RxSourceDisconnectRequest(uint16_t level, uint32_t, uint16_t count,
                                                     const uint16_t* inputs)
{
    std::string text = Text("dl", level, "i");
    // The closing 't' is added only to a complete list; inputs {0, 3} at level 1 give "dl1i1,4t".
    if (AppendList(text, inputs, count))
        Send(text += 't');
}

void Kynet2ParlTranslator::RxDestinationDisconnectRequest(uint16_t level, uint32_t, uint16_t count,
                                                          const uint16_t* outputs)
{
    std::string text = Text("dl", level, "o");
    if (AppendList(text, outputs, count))
        Send(text += 't');
}

void Kynet2ParlTranslator::RxExecuteLocalPresetsRequest(uint16_t level, uint32_t, uint16_t count,
                                                        const uint16_t* presets)
{
    std::string text = Text("rl", level, "p");
    if (AppendList(text, presets, count))
        Send(text += 't');
}

void Kynet2ParlTranslator::RxOneToAllRequest(uint16_t level, uint32_t, uint16_t input)
{
    if (input == 0xFFFF)
        return;
    // The star stands where the output list would be: input 4 at level 2 gives "cl2i5*t".
    Send(Text("cl", level, "i", input + 1u, "*t"));
}

// Side 'i', level 1, mode 0, value -12 and list {0} give "cl1i1va-12t". Modes 2 to 5 write a fixed
// sign or letter and ignore the value.
void Kynet2ParlTranslator::Gain(char side, uint16_t level, uint8_t mode, int16_t value, uint8_t count,
                                const uint16_t* list)
{
    std::string gain;
    switch (mode) {
    case 0: gain = Text("a", value); break;
    case 1: gain = Text("r", value); break;
    case 2: gain = "+"; break;
    case 3: gain = "-"; break;
    case 4: gain = "m"; break;
    case 5: gain = "u"; break;
    default: return;
    }
    std::string text = Text("cl", level);
    // Appended directly because Text would write the char as a number.
    text += side;
    if (AppendList(text, list, count))
        Send(Text(text, "v", gain, "t"));
}

void Kynet2ParlTranslator::RxInputGainRequest(uint16_t level, uint32_t, uint8_t mode, uint16_t value,
                                              uint8_t count, const uint16_t* inputs)
{
    // The request carries the value unsigned; the cast brings back its sign, so 65524 is written
    // as -12.
    Gain('i', level, mode, static_cast<int16_t>(value), count, inputs);
}

void Kynet2ParlTranslator::RxOutputGainRequest(uint16_t level, uint32_t, uint8_t mode, uint16_t value,
                                               uint8_t count, const uint16_t* outputs)
{
    Gain('o', level, mode, static_cast<int16_t>(value), count, outputs);
}

void Kynet2ParlTranslator::RxGetInputGainRequest(uint16_t level, uint32_t, uint16_t input)
{
    // The 'v' before the final 't' is all that separates this text from the one
    // RxGetSwitchListRequest sends.
    if (input != 0xFFFF)
        Send(Text("sl", level, "i", input + 1u, "vt"));
}

void Kynet2ParlTranslator::RxGetOutputGainRequest(uint16_t level, uint32_t, uint16_t output)
{
    if (output != 0xFFFF)
        Send(Text("sl", level, "o", output + 1u, "vt"));
}

void Kynet2ParlTranslator::RxDisconnectAllRequest(uint16_t level, uint32_t)
{
    Send(Text("dl", level, "*t"));
}

void Kynet2ParlTranslator::RxGetSwitchListRequest(uint16_t level, uint32_t, uint16_t input, uint16_t)
{
    if (input != 0xFFFF)
        Send(Text("sl", level, "i", input + 1u, "t"));
}

void Kynet2ParlTranslator::RxExecuteGlobalPresetRequest(uint32_t, uint32_t, uint16_t preset)
{
    // Nothing is added to the number, so 65535 needs no check here: preset 7 gives "r7t".
    const std::string text = Text("r", preset, "t");
    // A line of the debug trace, never of the host's standard output.
    Ky_Debug(4, "sending Parl string %s, actual presetID = %u\n", text.c_str(), static_cast<unsigned>(preset));
    Send(text);
}

} // namespace ky
