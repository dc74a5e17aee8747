#include "TempCopies.h"

#include "process/ProgramEndHandlers.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <regex>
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

void TempCopies::RemoveLeftByEndedRuns() {
    static const std::regex kCopyName(R"(.*_[0-9A-Za-z]{6}\.tindrel-([0-9]+)\.xml)");
    std::error_code ec;
    for (fs::directory_iterator it(TempFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::smatch match;
        if (!std::regex_match(name, match, kCopyName)) continue;
        const long pid = std::strtol(match[1].str().c_str(), nullptr, 10);
        std::error_code statError;
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH &&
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
