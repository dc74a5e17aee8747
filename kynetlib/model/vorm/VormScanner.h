#pragma once
// Cuts a Vorm file into tokens for the parser: longest match, at equal length
// the keyword before the name; white space and "//" comments (up to and
// including the next line feed) are skipped; double- and single-quoted texts
// come back as the quote character, the text (token 328) and the quote.
//
// Input is read through one buffer of 16384 bytes, in reads of at most 8192.
// White space may run on without limit; any other single match (a token, a
// comment) must fit in the buffer. Failures throw std::runtime_error with the
// scanner's texts: "input in flex scanner failed" (read error),
// "out of dynamic memory in yy_create_buffer()" (no buffer),
// "input buffer overflow, can't enlarge buffer because scanner uses REJECT"
// (a match longer than the buffer). Nothing is ever written to stderr and the
// process never ends here.
//
// One object per import, used by one thread; it does not own the file.
#include "model/vorm/VormToken.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>

namespace ky {

class VormScanner {
public:
    static constexpr size_t kBufferSize = 16384;
    static constexpr size_t kReadSize = 8192;

    VormScanner();
    ~VormScanner();
    VormScanner(const VormScanner&) = delete;
    VormScanner& operator=(const VormScanner&) = delete;

    // Starts over on an open file: new buffer, line 1. The start state (inside
    // quotes or not) is kept.
    void Restart(std::FILE* file);

    // The next token number (see VormToken), a character code, or 0 at the end.
    int Next(VormTokenValue& value);

    // Deletes the buffer and frees every text handed out.
    void Release();

    int LineNumber() const { return line_; }
    // The matched text of the last token (empty at the end of input).
    const std::string& LastText() const { return lastText_; }

private:
    enum class State { Normal, DoubleQuote, SingleQuote };

    // Byte at offset from the current match start, reading more as needed;
    // -1 at the end of input.
    int At(size_t offset);
    bool Fill(size_t needed);
    // Takes length bytes from the match start as the last token's text.
    void Take(size_t length);
    const char* Pool(const std::string& text);
    int NextNormal(VormTokenValue& value);
    int NextQuoted(VormTokenValue& value, char quote);
    size_t MatchTwoWordKeyword(size_t firstLength, int& token);

    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    size_t start_ = 0;
    size_t end_ = 0;
    bool atEof_ = false;
    State state_ = State::Normal;
    int line_ = 1;
    std::string lastText_;
    std::unordered_set<std::string> pool_;
};

} // namespace ky
