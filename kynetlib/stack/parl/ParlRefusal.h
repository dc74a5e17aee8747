#pragma once
// A refusal on a command-language line, as the line gave it: the text the
// line held since its last answer ended, and the mark the system answered
// instead of a command's next character ("X" where it will not carry the
// command out, "?" where the text stops forming a command for it). The
// refused command's echo is the END of that text, right before the mark;
// whatever stands before the echo (noise, a prompt, a partial echo, with or
// without a line end) answers nothing.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ky {

struct ParlRefusal {
    std::string echo;  // the line's text since its last answer, up to the mark
    char mark = 'X';   // 'X' or '?'
    // Where on the line (characters read before it) the echo's first
    // character stands.
    uint64_t began = 0;

    // Whether this refuses the command written as `text` once `writtenAt`
    // characters had been read: some beginning of the text (in any case)
    // ends the echo, the mark stands where the system would answer it (at
    // the text's next character), and that beginning came after the text
    // was written. "X" stands at the character that completes (or cancels)
    // the command. "?" stands where the text stops forming a command, or
    // anywhere after an echo: a system may read a command differently from
    // us, and its echo says how far it read. With no echo before it, the
    // "?" refuses only a text whose first character begins no command:
    // every command begins with a character every system reads, so a lone
    // "?" is no refusal of it. An echo of one letter is told from noise
    // that ends in that letter ("READYC?", "> C?") only where nothing but a
    // line end stands before it: after other text it refuses nothing.
    bool Refuses(const std::string& text, uint64_t writtenAt = 0) const { return Echoed(text, writtenAt) != 0; }
    // The same as a score: 0 when it refuses not, else one more than the
    // number of the text's characters its echo holds (the longest that fits).
    size_t Echoed(const std::string& text, uint64_t writtenAt = 0) const;

private:
    // Whether the echo's last k characters stand at the start of the text or
    // right after a line end.
    bool AloneOnItsLine(size_t k) const;
};

} // namespace ky
