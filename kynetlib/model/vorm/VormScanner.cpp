/*
 * Turns the bytes of a FILE into tokens, one per call of Next. Restart sets up the buffer before
 * the first call, and Release drops it together with the stored texts. Next chooses its rules by
 * state_, which a quote character switches, so quoted text is read without looking for keywords,
 * numbers or comments. The rules look ahead with At, which pulls bytes in through Fill, and commit
 * with Take. Offsets count from start_, so they stay right when Fill shifts the buffer.
 */
#include "model/vorm/VormScanner.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace ky {

namespace {

const char kReadFailed[] = "input in flex scanner failed";
const char kNoMemory[] = "out of dynamic memory in yy_create_buffer()";
const char kOverflow[] = "input buffer overflow, can't enlarge buffer because scanner uses REJECT";

// Accepts the -1 that At returns at the end of input and answers false; the scanning loops rely on
// this to stop there.
bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

bool IsLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(int c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A slash continues a word, so in a//b both slashes belong to the name and start no comment.
bool IsNameCharacter(int c)
{
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '-' || c == '/';
}

// The caller must have checked the character with IsHexDigit; 'b' gives 11.
uint32_t HexDigitValue(int c)
{
    if (IsDigit(c))
        return uint32_t(c - '0');
    if (c >= 'a' && c <= 'f')
        return uint32_t(c - 'a' + 10);
    return uint32_t(c - 'A' + 10);
}

// Matches whole words in exact case: "Set" and "set-up" are names. The string_view keys point to
// literals, so they outlive the map.
const std::unordered_map<std::string_view, int>& OneWordKeywords()
{
    static const std::unordered_map<std::string_view, int> keywords = {
        {"set", VormSet}, {"input", VormInput}, {"output", VormOutput}, {"channel", VormChannel},
        {"define", VormDefine}, {"declare", VormDeclare}, {"direct", VormDirect}, {"end", VormEndWord},
        {"baud", VormBaud}, {"binding", VormBinding}, {"join", VormJoin}, {"namespace", VormNamespace},
        {"export", VormExport}, {"local", VormLocal}, {"topology", VormTopology},
        {"internal", VormInternal}, {"external", VormExternal}, {"base", VormBase},
        {"replicate", VormReplicate}, {"expandable", VormExpandable}, {"preset", VormPreset},
        {"switch", VormSwitch}, {"mode", VormMode}, {"sequenced", VormSequenced},
        {"sequential", VormSequenced}, {"spanning", VormSpanning}, {"offset", VormOffset},
        {"describe", VormDescribe}, {"password", VormPassword}, {"disconnect", VormDisconnect},
        {"slot", VormSlot}, {"size", VormSize}, {"signal", VormSignal}, {"aggregate", VormAggregate},
        {"button", VormButton}, {"flag", VormFlag}, {"source", VormSource},
        {"destination", VormDestination}, {"partition", VormPartition}, {"width", VormWidth},
        {"index", VormIndex}, {"monitor", VormMonitor}, {"macro", VormMacro}, {"nop", VormNop},
        {"display", VormDisplay}, {"clear", VormClear}, {"matrix", VormMatrix}, {"off", VormOff},
        {"on", VormOn}, {"sub_vm", VormSubVm},
    };
    return keywords;
}

struct TwoWordKeyword {
    std::string_view first;
    std::string_view second;
    int token;
};

// A first word such as "serial" is a plain name when it stands alone, while "end" is a keyword
// either way.
constexpr TwoWordKeyword kTwoWordKeywords[] = {
    {"serial", "port", VormSerialPort}, {"control", "class", VormControlClass},
    {"front", "link", VormFrontLink}, {"back", "link", VormBackLink},
    {"power", "supply", VormPowerSupply}, {"status", "panel", VormStatusPanel},
    {"front", "panel", VormFrontPanel}, {"end", "preset", VormEndPreset},
    {"end", "topology", VormEndTopology}, {"block", "232", VormBlock232},
    {"block", "422", VormBlock422}, {"character", "232", VormCharacter232},
    {"character", "422", VormCharacter422}, {"io", "slot", VormIoSlot},
    {"center", "slot", VormCenterSlot}, {"cpu", "slot", VormCpuSlot},
    {"serial", "number", VormSerialNumber}, {"flow", "control", VormFlowControl},
    {"master", "priority", VormMasterPriority}, {"vm", "binding", VormVmBinding},
    {"product", "type", VormProductType},
};

} // namespace

VormScanner::VormScanner() = default;

VormScanner::~VormScanner() = default;

// Leaves pool_ alone, so texts handed out earlier stay valid until Release.
void VormScanner::Restart(std::FILE* file)
{
    buffer_.reset(new (std::nothrow) char[kBufferSize]);
    if (!buffer_)
        throw std::runtime_error(kNoMemory);
    file_ = file;
    start_ = 0;
    end_ = 0;
    atEof_ = false;
    line_ = 1;
    lastText_.clear();
}

// Ends the life of each text pointer handed out in a token. The file is not closed here.
void VormScanner::Release()
{
    buffer_.reset();
    file_ = nullptr;
    start_ = 0;
    end_ = 0;
    atEof_ = true;
    pool_.clear();
}

// Makes at least needed bytes available from start_, or returns false when the input ends first;
// bytes already read stay usable.
bool VormScanner::Fill(size_t needed)
{
    if (!buffer_ || !file_)
        return false;
    while (end_ - start_ < needed) {
        if (atEof_)
            return false;
        if (start_ > 0) {
            // Moves the unread bytes to the front, so a raw pointer into buffer_ does not survive
            // a call that may read.
            std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        // start_ is 0 here, so one unfinished token or comment fills the whole buffer. The check
        // also keeps room above zero; otherwise the loop would read nothing and never end.
        if (end_ == kBufferSize)
            throw std::runtime_error(kOverflow);
        const size_t room = std::min(kReadSize, kBufferSize - end_);
        const size_t got = std::fread(buffer_.get() + end_, 1, room, file_);
        end_ += got;
        // A short count from fread means end of file or an error, and only ferror tells them
        // apart.
        if (got < room) {
            if (std::ferror(file_))
                throw std::runtime_error(kReadFailed);
            atEof_ = true;
        }
    }
    return true;
}

// The cast to unsigned char keeps byte 0xFF at 255, distinct from the -1 for the end.
int VormScanner::At(size_t offset)
{
    if (start_ + offset < end_)
        return static_cast<unsigned char>(buffer_[start_ + offset]);
    if (!Fill(offset + 1))
        return -1;
    return static_cast<unsigned char>(buffer_[start_ + offset]);
}

// The bytes must already be buffered through At. Line feeds are counted because quoted text and
// two-word keywords can span lines.
void VormScanner::Take(size_t length)
{
    lastText_.assign(buffer_.get() + start_, length);
    line_ += int(std::count(lastText_.begin(), lastText_.end(), '\n'));
    start_ += length;
}

const char* VormScanner::Pool(const std::string& text)
{
    return pool_.insert(text).first->c_str();
}

int VormScanner::Next(VormTokenValue& value)
{
    value = VormTokenValue{};
    switch (state_) {
    case State::DoubleQuote:
        return NextQuoted(value, '"');
    case State::SingleQuote:
        return NextQuoted(value, '\'');
    case State::Normal:
        break;
    }
    return NextNormal(value);
}

// Quoted text arrives as separate tokens: opening quote, VormName, closing quote. Empty quotes
// give no VormName, and a zero byte splits the text.
int VormScanner::NextQuoted(VormTokenValue& value, char quote)
{
    const int c = At(0);
    if (c < 0) {
        lastText_.clear();
        return VormEnd;
    }
    if (c == quote) {
        Take(1);
        state_ = State::Normal;
        return quote;
    }
    if (c == 0) {
        Take(1);
        return VormInvalidCharacter;
    }
    size_t length = 1;
    for (int d = At(length); d >= 0 && d != quote && d != 0; d = At(length))
        ++length;
    Take(length);
    value.text = Pool(lastText_);
    return VormName;
}

// Returns the full length including the white space between the words, or 0 with token untouched.
// Consumes nothing.
size_t VormScanner::MatchTwoWordKeyword(size_t firstLength, int& token)
{
    // Copied because the At calls below may shift the buffer.
    const std::string first(buffer_.get() + start_, firstLength);
    size_t best = 0;
    for (const auto& keyword : kTwoWordKeywords) {
        if (keyword.first != first)
            continue;
        size_t at = firstLength;
        if (!IsSpace(At(at)))
            return 0;
        while (IsSpace(At(at)))
            ++at;
        size_t i = 0;
        while (i < keyword.second.size() && At(at + i) == static_cast<unsigned char>(keyword.second[i]))
            ++i;
        // Nothing checks that the second word ends here: "front linkage" gives VormFrontLink, then
        // the name "age".
        if (i == keyword.second.size() && at + i > best) {
            best = at + i;
            token = keyword.token;
        }
    }
    return best;
}

int VormScanner::NextNormal(VormTokenValue& value)
{
    // White space and comments.
    for (;;) {
        const int c = At(0);
        if (c < 0) {
            lastText_.clear();
            return VormEnd;
        }
        if (IsSpace(c)) {
            if (c == '\n')
                ++line_;
            ++start_;
            continue;
        }
        if (c == '/' && At(1) == '/') {
            // start_ stays put until the line feed is found, so a comment has to fit in the
            // buffer.
            size_t at = 2;
            int d = At(at);
            while (d >= 0 && d != '\n')
                d = At(++at);
            if (d == '\n') {
                ++line_;
                start_ += at + 1;
                continue;
            }
            // No line feed before the end: not a comment.
        }
        break;
    }

    const int c = At(0);
    if (c == 0) {
        Take(1);
        return VormInvalidCharacter;
    }
    if (c == '"') {
        Take(1);
        state_ = State::DoubleQuote;
        return c;
    }
    if (c == '\'') {
        Take(1);
        state_ = State::SingleQuote;
        return c;
    }
    if (IsDigit(c)) {
        // Without a hex digit after it, "0x" reads as decimal 0 followed by the name "x".
        if (c == '0' && At(1) == 'x' && IsHexDigit(At(2))) {
            // Converted as a signed 32-bit number: larger values stop at the top.
            uint32_t number = 0;
            size_t length = 2;
            // For 0x80000000, seven digits give 0x08000000, above the limit 0x07FFFFFF, so the
            // eighth sets 0x7FFFFFFF.
            for (int d = At(length); IsHexDigit(d); d = At(++length))
                number = number > (0x7FFFFFFFu >> 4) ? 0x7FFFFFFFu : number * 16 + HexDigitValue(d);
            Take(length);
            value.number = number;
            return VormHexadecimal;
        }
        // Converted as 32 bits (wrapping), kept in the low 16.
        uint32_t number = 0;
        size_t length = 0;
        // 70000 comes out as 4464, which is 70000 - 65536.
        for (int d = At(length); IsDigit(d); d = At(++length))
            number = number * 10u + uint32_t(d - '0');
        Take(length);
        value.number = number & 0xFFFFu;
        return VormDecimal;
    }
    if (IsLetter(c) || c == '_') {
        size_t length = 1;
        while (IsNameCharacter(At(length)))
            ++length;
        int token = 0;
        // Tried before the single words; otherwise "end preset" would come out as VormEndWord and
        // VormPreset.
        const size_t twoWords = MatchTwoWordKeyword(length, token);
        if (twoWords > 0) {
            Take(twoWords);
            return token;
        }
        Take(length);
        const auto& keywords = OneWordKeywords();
        const auto keyword = keywords.find(lastText_);
        if (keyword != keywords.end())
            return keyword->second;
        value.text = Pool(lastText_);
        return VormName;
    }
    // Any other byte is its own token: 0..9 gives a decimal, two '.' tokens and a decimal.
    Take(1);
    return c;
}

} // namespace ky
