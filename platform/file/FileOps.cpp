/*
 * Passes a save's file calls to the system and holds the one pointer that decides which object
 * receives them. Callers get that object from Current, and Replace swaps it. WriteAll goes through
 * Current too, so a replaced Write also sees the pieces of a longer write.
 */
#include "file/FileOps.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

FileOps& System()
{
    static FileOps* ops = new FileOps; // used until exit, also by exit-time saves
    return *ops;
}

// Null stands for the system's calls, so nothing has to be set up before the first save.
std::atomic<FileOps*> g_current {nullptr};

} // namespace

int FileOps::OpenUnnamed(const char* folder, mode_t mode)
{
    return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int FileOps::LinkUnnamed(int fd, const char* path)
{
    // Through /proc, which needs no privilege; AT_EMPTY_PATH (which does)
    // where /proc is not mounted.
    static const bool proc = ::access("/proc/self/fd", F_OK) == 0;
    if (!proc)
        return ::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is a symbolic link; without AT_SYMLINK_FOLLOW the link itself would be the
    // source, not the open file.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}

int FileOps::MakeTemporary(char* pattern) { return ::mkstemp(pattern); }

ssize_t FileOps::Write(int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); }

bool FileOps::WriteAll(int fd, const void* bytes, size_t size)
{
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = Current().Write(fd, next, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC; // no progress: the disk takes no more
            return false;
        }
        // After 4 of 10 bytes, next moves on by 4 and 6 remain.
        next += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int FileOps::Fsync(int fd) { return ::fsync(fd); }

int FileOps::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileOps::Close(int fd) { return ::close(fd); }

int FileOps::Rename(const char* from, const char* to) { return std::rename(from, to); }

int FileOps::Unlink(const char* path) { return ::unlink(path); }

int FileOps::SyncFolder(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // The close may change errno, and the caller tells by it which flush failures to ignore.
    errno = error;
    return result;
}

FileOps& FileOps::Current()
{
    FileOps* ops = g_current.load();
    return ops != nullptr ? *ops : System();
}

FileOps* FileOps::Replace(FileOps* ops)
{
    // The result may be null; handing it back to Replace restores the earlier state.
    return g_current.exchange(ops);
}

} // namespace plat
