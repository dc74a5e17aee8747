/*
 * Turns RTF into plain text in one pass over the bytes. A stack holds one skip flag per open
 * group, and text is added only while the top flag is clear. Each branch of the loop consumes one
 * construct and leaves i on its last byte, since the loop's own step moves past it. A flag for the
 * start of a group decides whether a control word may mark that group as skipped.
 */
#include "rtf/RtfText.h"

#include <cctype>
#include <vector>

namespace plat {

namespace {

// Writes one Latin-1 byte as UTF-8: 0xE9 becomes 0xC3 0xA9, while values below 0x80 stay one byte.
void AppendLatin1(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Returns -1 for a character that is no hex digit, which callers use as the test for a valid
// escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSkippedDestination(const std::string& word) {
    static const char* const kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header",
                                           "footer", "listtable", "listoverridetable", "generator", "object"};
    for (const char* s : kSkipped)
        if (word == s) return true;
    return false;
}

} // namespace

std::string RtfText::ToPlainText(const std::string& rtf) {
    if (rtf.rfind("{\\rtf", 0) != 0) return rtf;
    std::string out;
    // Per group: whether its text is skipped.
    std::vector<bool> skip{false};
    bool groupStart = false;
    const std::size_t n = rtf.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = rtf[i];
        if (c == '{') {
            // A nested group inherits the flag, so everything inside a skipped table is skipped
            // too.
            skip.push_back(skip.back());
            groupStart = true;
            continue;
        }
        if (c == '}') {
            // The bottom entry stays even with surplus closing braces, because skip.back() needs a
            // non-empty stack.
            if (skip.size() > 1) skip.pop_back();
            groupStart = false;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= n) break;
            const char next = rtf[i + 1];
            if (next == '\\' || next == '{' || next == '}') {
                if (!skip.back()) out += next;
                ++i;
                groupStart = false;
                continue;
            }
            if (next == '*') {
                // An ignorable destination.
                if (groupStart) skip.back() = true;
                ++i;
                continue;
            }
            if (next == '\'') {
                // Both digits must lie inside the input. The four bytes of \'e9 are consumed by i
                // += 3 and the loop's step.
                if (i + 3 < n && HexDigit(rtf[i + 2]) >= 0 && HexDigit(rtf[i + 3]) >= 0) {
                    if (!skip.back())
                        AppendLatin1(out, static_cast<unsigned char>(HexDigit(rtf[i + 2]) * 16 + HexDigit(rtf[i + 3])));
                    i += 3;
                } else {
                    // A broken escape is dropped whole.
                    std::size_t k = i + 2;
                    while (k < n && k < i + 4 && HexDigit(rtf[k]) >= 0) ++k;
                    i = k - 1;
                }
                groupStart = false;
                continue;
            }
            if (next == '\n' || next == '\r') {
                // With an escaped CR LF, the CR gives the line break here and the LF is then
                // dropped as a raw line end.
                if (!skip.back()) out += '\n';
                ++i;
                continue;
            }
            if (!std::isalpha(static_cast<unsigned char>(next))) {
                // Control symbols such as \~ (non-breaking space).
                if (next == '~' && !skip.back()) out += ' ';
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            std::string word;
            while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j]))) word += rtf[j++];
            // A numeric argument, as in \f0 or \red0, is passed over and its value not kept.
            if (j < n && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
                ++j;
                while (j < n && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
            }
            if (j < n && rtf[j] == ' ') ++j;  // the delimiter belongs to the word
            // For "\par C" with the backslash at 0, j ends at 5 and i becomes 4, so the loop goes
            // on at the C.
            i = j - 1;
            // Must come before the skip test below, so that the destination word already silences
            // its own group.
            if (groupStart && IsSkippedDestination(word)) skip.back() = true;
            groupStart = false;
            if (skip.back()) continue;
            if (word == "par" || word == "line") out += '\n';
            else if (word == "tab") out += '\t';
            continue;
        }
        groupStart = false;
        // Raw line ends only lay out the file; breaks in the text come from control words or an
        // escaped line end.
        if (c == '\n' || c == '\r') continue;
        if (!skip.back()) out += c;
    }
    return out;
}

} // namespace plat
