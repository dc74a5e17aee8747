#include "file/AtomicFile.h"

#include "file/FileOps.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace fs = std::filesystem;

namespace {

// The process's umask, read without changing it: setting it to read it back
// would, for a moment, give files other threads create the wrong permissions.
mode_t ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
    }
    return 022; // the usual one, where the kernel does not tell
}

// Answers of an O_TMPFILE open that mean "not here": the file system (or an
// old kernel) has no unnamed files, and a named one will do.
bool NoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Six characters for a name that no other save uses at the same time.
std::string RandomPart()
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 random {std::random_device {}()};
    std::string part(6, '0');
    for (char& c : part)
        c = kDigits[random() % (sizeof kDigits - 1)];
    return part;
}

// What a save's temporary file is called beside its target, before the six
// characters that make it unique: hidden from listings, and marked as the
// save's own, so that the sweep below never takes a name an operator chose
// (".<name>.backup", ".<name>.241213"). Appended piece by piece: GCC 12 at
// -O3 warns falsely about a literal + a temporary string.
std::string TemporaryPrefix(const fs::path& target)
{
    std::string name = ".";
    name += target.filename().string();
    name += ".save-tmp-";
    return name;
}

bool IsRandomPart(std::string_view text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
}

fs::path FolderOf(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// Removes the temporary files of the target's saves (the save's prefix + six
// letters or digits, regular files) that are older than ten minutes: left by
// a save killed between naming its file and the rename. A younger one may
// belong to a save under way in another process and stays.
void RemoveLeftTemporaries(const fs::path& target)
{
    const std::string prefix = TemporaryPrefix(target);
    const auto before = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    std::error_code error;
    for (fs::directory_iterator it(FolderOf(target), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !IsRandomPart(std::string_view(name).substr(prefix.size())))
            continue;
        std::error_code statError;
        if (it->symlink_status(statError).type() == fs::file_type::regular &&
            it->last_write_time(statError) < before && !statError)
            FileOps::Current().Unlink(it->path().c_str());
    }
}

} // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Fail(const char* what, const std::string& path)
{
    const int error = errno;
    if (!failed_) {
        reason_ = std::strerror(error);
        error_ = std::string(what) + " " + path + ": " + reason_;
    }
    failed_ = true;
    Discard();
    return false;
}

bool AtomicFile::Open()
{
    Discard();
    failed_ = false;
    error_.clear();
    reason_.clear();
    warning_.clear();
    const fs::path folder = FolderOf(target_);
    FileOps& ops = FileOps::Current();
    int fd = ops.OpenUnnamed(folder.c_str(), 0600);
    if (fd >= 0) {
        fd_ = fd;
        unnamed_ = true;
        return true;
    }
    if (!NoUnnamedFiles(errno))
        return Fail("Unable to create a file in", folder.string());
    std::string pattern = (folder / (TemporaryPrefix(target_) + "XXXXXX")).string();
    fd = ops.MakeTemporary(pattern.data());
    if (fd < 0)
        return Fail("Unable to create a file in", folder.string());
    fd_ = fd;
    unnamed_ = false;
    temporary_ = pattern;
    return true;
}

bool AtomicFile::Write(const void* bytes, size_t size)
{
    if (failed_ || fd_ < 0) {
        if (!failed_) {
            errno = EBADF;
            return Fail("Unable to write", target_.string());
        }
        return false;
    }
    if (!FileOps::WriteAll(fd_, bytes, size))
        return Fail("Unable to write", target_.string());
    return true;
}

bool AtomicFile::Commit(std::optional<mode_t> mode)
{
    if (failed_ || fd_ < 0) {
        if (!failed_) {
            errno = EBADF;
            return Fail("Unable to save", target_.string());
        }
        return false;
    }
    FileOps& ops = FileOps::Current();
    if (ops.Fsync(fd_) != 0)
        return Fail("Unable to save", target_.string());
    // The temporary file is made 0600; a saved file gets the usual permissions.
    const mode_t permissions = mode ? *mode : (0666 & ~ProcessUmask());
    if (ops.Fchmod(fd_, permissions) != 0)
        return Fail("Unable to save", target_.string());
    const fs::path folder = FolderOf(target_);
    if (unnamed_) {
        // A name beside the target, for the rename. Only a process killed
        // between this link and the rename below leaves the file behind, a
        // whole one, which a later save of the target removes.
        const std::string prefix = (folder / TemporaryPrefix(target_)).string();
        for (int attempt = 0;; ++attempt) {
            std::string name = prefix + RandomPart();
            if (ops.LinkUnnamed(fd_, name.c_str()) == 0) {
                temporary_ = std::move(name);
                break;
            }
            if (errno != EEXIST || attempt == 100)
                return Fail("Unable to save", target_.string());
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (ops.Close(fd) != 0)
        return Fail("Unable to save", target_.string());
    if (ops.Rename(temporary_.c_str(), target_.c_str()) != 0)
        return Fail("Unable to save", target_.string());
    temporary_.clear();
    RemoveLeftTemporaries(target_);
    // The new name must survive a crash too. A folder that cannot be
    // flushed leaves the file saved all the same (it is in place, the old one
    // gone): a success, with the failure told for the log. Some file systems
    // flush no folders at all (EINVAL, EROFS): nothing to tell there.
    if (ops.SyncFolder(folder.c_str()) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        warning_ = "Saved " + target_.string() + ", but its folder " + folder.string() +
                   " could not be flushed: " + std::strerror(error);
    }
    return true;
}

void AtomicFile::Discard()
{
    FileOps& ops = FileOps::Current();
    if (fd_ >= 0)
        ops.Close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ops.Unlink(temporary_.c_str());
    temporary_.clear();
}

bool AtomicFile::Save(const fs::path& target, std::string_view bytes, std::string& error, std::optional<mode_t> mode)
{
    AtomicFile file(target);
    const bool saved = file.Open() && file.Write(bytes) && file.Commit(mode);
    error = file.Error();
    return saved;
}

} // namespace plat
