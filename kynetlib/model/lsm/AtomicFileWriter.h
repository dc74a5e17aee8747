#pragma once
// Writes a whole file at once: the text goes to a temporary file in the same
// folder, which is flushed to the disk and then replaces the target by a
// rename (the folder flushed after it), so a reader sees the old file or the
// new one, never half of one. Re-entrant.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace ky {

class AtomicFileWriter {
public:
    // write fills the stream; an exception from it, a failed stream or a
    // failed write, flush, close or rename gives false with the reason in
    // `reason` (when given); the temporary file is removed and the target
    // is unchanged. Exceptions of write are not passed on.
    static bool Write(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write,
                      std::string* reason = nullptr);
};

} // namespace ky
