#pragma once
// A refusal on a command-language line, as the line gave it: the characters
// the system echoed since its last answer ended, and the mark it answered
// instead of its next character ("X" where it will not carry a command out,
// "?" where the text stops forming a command for it).
#include <string>

namespace ky {

struct ParlRefusal {
    std::string echo;
    char mark = 'X';  // 'X' or '?'

    // Whether this refuses the command written as `text`: the echo is the
    // beginning of the text (in any case) and the mark stands where the
    // system would answer it, at the text's next character. "X" stands at
    // the character that completes (or cancels) the command. "?" stands
    // where the text stops forming a command, or anywhere after an echo: a
    // system may read a command differently from us, and its echo says how
    // far it read. With no echo at all, the "?" refuses only a text whose
    // first character begins no command: every command begins with a
    // character every system reads, so a lone "?" is no refusal of it.
    bool Refuses(const std::string& text) const;
};

} // namespace ky
