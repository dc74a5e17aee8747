#include "TempCopies.h"

#include "process/ProgramEndHandlers.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace tdl {

TempCopies::~TempCopies() { RemoveAll(*held_); }

void TempCopies::RemoveAll(Held& held) {
    std::lock_guard guard(held.lock);
    for (const fs::path& p : held.paths) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    held.paths.clear();
}

fs::path TempCopies::TempFolder() {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    return folder;
}

namespace {

// The process id in a copy's name, "..._XXXXXX.tindrel-<pid>.xml"; 0 for any other name.
pid_t CopyOwner(const std::string& name) {
    const std::string mark = ".tindrel-", tail = ".xml";
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at < 7 || name[at - 7] != '_' || name.size() < at + mark.size() + tail.size() ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    for (size_t i = at - 6; i < at; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return 0;
    const std::string digits = name.substr(at + mark.size(), name.size() - tail.size() - at - mark.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<pid_t>(std::stol(digits));
}

}  // namespace

void TempCopies::RemoveLeftByEndedRuns() {
    std::error_code ec;
    for (fs::directory_iterator it(TempFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = CopyOwner(it->path().filename().string());
        std::error_code statError;
        if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH &&
            it->symlink_status(statError).type() == fs::file_type::regular)
            fs::remove(it->path(), statError);
    }
}

fs::path TempCopies::Make(const fs::path& source, const std::string& suffix) {
    std::string base = source.filename().string();
    if (base.size() > 4) base.resize(base.size() - 4);
    const std::string tail = ".tindrel-" + std::to_string(::getpid()) + ".xml";
    std::string pattern = (TempFolder() / (base + suffix + "_XXXXXX" + tail)).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemps(buffer.data(), static_cast<int>(tail.size()));
    if (fd < 0) return fs::path(pattern); // not created; opening it will fail
    ::close(fd);
    const fs::path target(buffer.data());
    {
        std::lock_guard guard(held_->lock);
        held_->paths.insert(target);
    }
    if (!cleanupAdded_) {
        // Whatever this object still holds when the program ends; nothing
        // once it is gone itself.
        plat::ProgramEndHandlers::Add([weak = std::weak_ptr<Held>(held_)] {
            if (auto held = weak.lock()) RemoveAll(*held);
        });
        cleanupAdded_ = true;
    }
    std::error_code ec;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return target;
}

bool TempCopies::IsOwnCopy(const fs::path& path) const {
    std::lock_guard guard(held_->lock);
    return held_->paths.count(path) != 0;
}

bool TempCopies::Remove(const fs::path& path) {
    std::lock_guard guard(held_->lock);
    auto it = held_->paths.find(path);
    if (it == held_->paths.end()) return false;
    std::error_code ec;
    const bool removed = fs::remove(path, ec);
    held_->paths.erase(it);
    return removed;
}

} // namespace tdl
