#include "AtomicFileWriter.h"

#include <atomic>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace ky {

namespace {
std::atomic<unsigned> g_sequence{0};
}

bool AtomicFileWriter::Write(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write)
{
    std::filesystem::path temporary = target;
    temporary += ".tmp" + std::to_string(::getpid()) + "." + std::to_string(g_sequence++);
    bool written = false;
    try {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            write(out);
            out.flush();
            written = static_cast<bool>(out);
            out.close();
            written = written && !out.fail();
        }
    } catch (...) {
        written = false;
    }
    std::error_code error;
    if (written) {
        std::filesystem::rename(temporary, target, error);
        if (!error)
            return true;
    }
    std::filesystem::remove(temporary, error);
    return false;
}

} // namespace ky
