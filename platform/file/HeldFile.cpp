#include "file/HeldFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

// Opens the regular file at path and locks it, without waiting; -1 when it
// is no regular file or someone holds it. The lock is checked to be on the
// file the path still names: a file removed (or replaced) between the open
// and the lock is not the one at path any more.
int OpenLocked(const std::filesystem::path& path)
{
    // O_NONBLOCK: a FIFO of the same name does not stop the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

HeldFile::HeldFile(const std::filesystem::path& path) : fd_(OpenLocked(path)) {}

HeldFile::~HeldFile()
{
    Release();
}

HeldFile::HeldFile(HeldFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void HeldFile::Release()
{
    if (fd_ >= 0)
        ::close(fd_); // the lock goes with the descriptor
    fd_ = -1;
}

bool HeldFile::RemoveUnlessHeld(const std::filesystem::path& path)
{
    // Held for the moment of the removal, so that nobody takes it meanwhile;
    // a holder that opened it just before finds it gone and makes another.
    const int fd = OpenLocked(path);
    if (fd < 0)
        return false;
    const bool removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace plat
