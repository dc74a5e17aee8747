#include "TempCopies.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace tdl {

TempCopies::~TempCopies() {
    for (const fs::path& p : made_) {
        std::error_code ec;
        fs::remove(p, ec);
    }
}

fs::path TempCopies::TempFolder() {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    return folder;
}

fs::path TempCopies::Make(const fs::path& source, const std::string& suffix) {
    std::string base = source.filename().string();
    if (base.size() > 4) base.resize(base.size() - 4);
    const std::string tail = ".xml";
    std::string pattern = (TempFolder() / (base + suffix + "_XXXXXX" + tail)).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemps(buffer.data(), static_cast<int>(tail.size()));
    if (fd < 0) return fs::path(pattern); // not created; opening it will fail
    ::close(fd);
    const fs::path target(buffer.data());
    made_.insert(target);
    std::error_code ec;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return target;
}

bool TempCopies::IsOwnCopy(const fs::path& path) const { return made_.count(path) != 0; }

bool TempCopies::Remove(const fs::path& path) {
    auto it = made_.find(path);
    if (it == made_.end()) return false;
    std::error_code ec;
    const bool removed = fs::remove(path, ec);
    made_.erase(it);
    return removed;
}

} // namespace tdl
