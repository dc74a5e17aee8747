#include "TempCopies.h"

#include "file/FileOps.h"
#include "process/ProgramEndHandlers.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace tdl {

TempCopies::~TempCopies() { RemoveAll(*held_); }

void TempCopies::RemoveAll(Held& held) {
    std::lock_guard guard(held.lock);
    for (const auto& [path, hold] : held.paths) {
        std::error_code ec;
        fs::remove(path, ec);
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

// The end of every copy's name, after "_" and its six unique characters.
constexpr const char* kTail = ".tindrel.xml";

// Whether the name is a copy's: "..._" + six letters or digits + kTail.
bool IsCopyName(const std::string& name) {
    const std::string tail = kTail;
    if (name.size() < tail.size() + 7 || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return false;
    const size_t unique = name.size() - tail.size() - 6;
    if (name[unique - 1] != '_') return false;
    for (size_t i = unique; i < unique + 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

}  // namespace

void TempCopies::RemoveLeftByEndedRuns() {
    // A running program holds each of its copies (this one's too): only the
    // copies of ended runs can be taken.
    std::error_code ec;
    for (fs::directory_iterator it(TempFolder(), ec), end; !ec && it != end; it.increment(ec))
        if (IsCopyName(it->path().filename().string())) plat::HeldFile::RemoveUnlessHeld(it->path());
}

namespace {

// Copies every byte of the open source into the open target, through the
// file layer's calls (FileOps), which a test may make fail. Empty when the
// copy is whole; else the system's reason (a full folder: "No space left on
// device").
std::string CopyBytes(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string("reading the source: ") + std::strerror(errno);
        if (got == 0) return {};
        if (!plat::FileOps::WriteAll(to, buffer.data(), static_cast<size_t>(got))) return std::strerror(errno);
    }
}

}  // namespace

fs::path TempCopies::Make(const fs::path& source, const std::string& suffix, std::string* failure) {
    const fs::path folder = TempFolder();
    auto fail = [&](const std::string& what) {
        if (failure) *failure = what;
        return fs::path();
    };
    auto inFolder = [&](const std::string& reason) {
        return fail("Unable to make a working copy of " + source.string() + " in the temporary folder " +
                    folder.string() + ": " + reason);
    };
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return fail("Unable to read " + source.string() + ": " + std::strerror(errno));
    std::string base = source.filename().string();
    if (base.size() > 4) base.resize(base.size() - 4);
    const std::string pattern = (folder / (base + suffix + "_XXXXXX" + kTail)).string();
    fs::path target;
    int to = -1;
    plat::HeldFile hold;
    for (int attempt = 0; attempt < 10 && !hold.Held(); ++attempt) {
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        to = ::mkostemps(buffer.data(), static_cast<int>(std::strlen(kTail)), O_CLOEXEC);
        if (to < 0) break;
        target = buffer.data();
        hold = plat::HeldFile(target);
        if (hold.Held()) break;
        // A start elsewhere may take a copy for a left one in the moment
        // before it is held: it is gone then, or goes; another name.
        ::close(to);
        to = -1;
        std::error_code ec;
        fs::remove(target, ec);
    }
    if (!hold.Held()) {
        const std::string reason = to < 0 ? std::strerror(errno) : "no name of its own could be held";
        ::close(from);
        return inFolder(reason);
    }
    {
        std::lock_guard guard(held_->lock);
        held_->paths.emplace(target, std::move(hold));
    }
    if (!cleanupAdded_) {
        // Whatever this object still holds when the program ends; nothing
        // once it is gone itself.
        plat::ProgramEndHandlers::Add([weak = std::weak_ptr<Held>(held_)] {
            if (auto held = weak.lock()) RemoveAll(*held);
        });
        cleanupAdded_ = true;
    }
    // A copy cut short (a full folder) is no copy: read, it would look like
    // a broken file.
    std::string reason = CopyBytes(from, to);
    ::close(from);
    if (plat::FileOps::Current().Close(to) != 0 && reason.empty()) reason = std::strerror(errno);
    if (!reason.empty()) {
        Remove(target);
        return inFolder(reason);
    }
    std::error_code ec;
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
    held_->paths.erase(it); // let go only once it is gone
    return removed;
}

} // namespace tdl
