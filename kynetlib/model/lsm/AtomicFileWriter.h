#pragma once
// Writes a whole file at once: the text goes to a temporary file in the same
// folder, which then replaces the target by a rename, so a reader sees the
// old file or the new one, never half of one. Re-entrant.
#include <filesystem>
#include <functional>
#include <ostream>

namespace ky {

class AtomicFileWriter {
public:
    // write fills the stream; an exception from it, a failed stream, a
    // failed close or a failed rename gives false (and the temporary file is
    // removed; the target is unchanged). Exceptions of write are not passed on.
    static bool Write(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write);
};

} // namespace ky
