#include "file/FileOps.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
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
