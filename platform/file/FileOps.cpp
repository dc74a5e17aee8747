#include "file/FileOps.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {

namespace {

FileOps& System()
{
    static FileOps* ops = new FileOps; // used until exit, also by exit-time saves
    return *ops;
}

std::atomic<FileOps*> g_current {nullptr};

} // namespace

int FileOps::OpenUnnamed(const char* folder, mode_t mode)
{
    return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

namespace {

// What the placing child reports: the call that failed (0 none, 1 link,
// 2 rename) and its errno.
struct Placed {
    int failed;
    int error;
};

bool ProcMounted()
{
    static const bool proc = ::access("/proc/self/fd", F_OK) == 0;
    return proc;
}

long LinkCall(int fd, const char* self, const char* temporary)
{
    // Through /proc, which needs no privilege; AT_EMPTY_PATH (which does)
    // where /proc is not mounted.
    if (self[0] != '\0')
        return ::syscall(SYS_linkat, AT_FDCWD, self, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW);
    return ::syscall(SYS_linkat, fd, "", AT_FDCWD, temporary, AT_EMPTY_PATH);
}

long RenameCall(const char* from, const char* to)
{
#ifdef SYS_renameat2
    return ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
#else
    return ::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to);
#endif
}

Placed LinkAndRename(int fd, const char* self, const char* temporary, const char* target)
{
    if (LinkCall(fd, self, temporary) != 0)
        return {1, errno};
    if (RenameCall(temporary, target) != 0) {
        const Placed placed {2, errno};
        ::syscall(SYS_unlinkat, AT_FDCWD, temporary, 0);
        return placed;
    }
    return {0, 0};
}

// The child: raw system calls only (it shares the memory of a process whose
// other threads may hold any lock), its answer into the pipe, then gone.
[[noreturn]] void PlaceAndExit(int answer, int fd, const char* self, const char* temporary, const char* target)
{
    const Placed placed = LinkAndRename(fd, self, temporary, target);
    ::syscall(SYS_write, answer, &placed, sizeof placed);
    ::syscall(SYS_exit_group, 0);
    __builtin_unreachable();
}

} // namespace

int FileOps::PlaceUnnamed(int fd, const char* temporary, const char* target)
{
    // Everything the child needs is ready before it starts: it allocates
    // nothing. Its /proc/self is its own, with the same descriptor.
    char self[64] = "";
    if (ProcMounted())
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    Placed placed {0, 0};
    int answer[2];
    pid_t child = -1;
    if (::pipe2(answer, O_CLOEXEC) == 0) {
        child = ::vfork();
        if (child == 0)
            PlaceAndExit(answer[1], fd, self, temporary, target);
        ::close(answer[1]);
        if (child > 0) {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            ssize_t n;
            while ((n = ::read(answer[0], &placed, sizeof placed)) < 0 && errno == EINTR) {
            }
            if (n != static_cast<ssize_t>(sizeof placed))
                placed = {2, EIO}; // the child ended without an answer
        }
        ::close(answer[0]);
    }
    // No child to be had (a process limit): the two calls here.
    if (child < 0)
        placed = LinkAndRename(fd, self, temporary, target);
    if (placed.failed == 0)
        return 0;
    errno = placed.error;
    return -1;
}

int FileOps::MakeTemporary(char* pattern) { return ::mkstemp(pattern); }

ssize_t FileOps::Write(int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); }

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
    return g_current.exchange(ops);
}

} // namespace plat
