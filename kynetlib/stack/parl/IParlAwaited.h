#pragma once
// The commands on a command-language line whose answers are awaited, as the
// answer side reads the line against them: each was written by a request
// that may still wait, with the place on the line (characters read before
// it) where it was written. The session that writes the commands keeps
// them; its reply translator asks, at each character that can end an
// answer, which of them the line's text now answers.
//
// Threads: asked on the link's receive thread only, with the reply
// translator's lock held.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ky {

class IParlAwaited {
public:
    virtual ~IParlAwaited() = default;

    // How well the line's text answers the command `text` (id, written once
    // `writtenAt` characters had been read): 0 not at all, else one more
    // than the number of the command's characters the line echoed.
    using Score = std::function<size_t(uint64_t id, const std::string& text, uint64_t writtenAt)>;

    // The id of the command, among those whose requests still wait, that
    // `score` rates highest (the oldest of equals), with its text in `text`;
    // 0 when none is rated.
    virtual uint64_t FindAwaited(const Score& score, std::string& text) = 0;
};

} // namespace ky
