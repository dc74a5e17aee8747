/*
 * Puts a log on disk through one descriptor that this object owns from open to close. The
 * constructor checks the path's type, opens it, checks the type again on the open descriptor and
 * only then empties the file. Write loops until all bytes are accepted. Fail records the first
 * error, after which Write refuses, while Close still flushes and closes the descriptor.
 */
#include "CaptureFile.h"

#include "CaptureLogRefused.h"
#include "stack/core/KySystemError.h"

#include "file/FileOps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ky {
namespace {

constexpr char kOpenFailed[] = "Unable to open log file in the specified directory. ";

std::string Refusal(const std::filesystem::path& path, unsigned mode)
{
    return "Unable to open log file in the specified directory. " + path.string() + " is " +
           CaptureFile::KindOf(mode) + ", not a regular file; it is left as it is.";
}

}  // namespace

std::string CaptureFile::KindOf(unsigned mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISREG(mode)) return "a regular file";
    return "a special file";
}

CaptureFile::CaptureFile(const std::filesystem::path& path) : path_(path)
{
    // Looked at before opening: opening a device or a named pipe for
    // writing may already do something (a pipe without reader blocks).
    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    if (existed && !S_ISREG(before.st_mode)) throw CaptureLogRefused(Refusal(path, before.st_mode));
    // O_NONBLOCK and O_NOCTTY in case the path changed into a pipe or a
    // terminal since the look: the check below refuses it all the same.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ < 0) throw KySystemError(kOpenFailed, errno);
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const unsigned mode = opened.st_mode;
        ::close(fd_);
        fd_ = -1;
        throw CaptureLogRefused(Refusal(path, mode));
    }
    created_ = !existed;
    // Emptying waits until the descriptor is known to be a regular file, which O_TRUNC in the open
    // call would not allow.
    if (::ftruncate(fd_, 0) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw KySystemError(kOpenFailed, error);
    }
}

CaptureFile::~CaptureFile()
{
    Close();
}

// Reads errno, so it must run straight after the failing call. Later failures leave the first
// reason in place; the false result lets Write return it directly.
bool CaptureFile::Fail(const char* what)
{
    if (!failed_) {
        failed_ = true;
        errorNumber_ = errno;
        error_ = std::string(what) + " " + path_.string() + ": " + std::strerror(errorNumber_);
    }
    return false;
}

bool CaptureFile::Write(const void* bytes, size_t size)
{
    if (failed_ || fd_ < 0) return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t n = plat::FileOps::Current().Write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO gives Fail a reason to report.
            if (n == 0) errno = EIO;
            return Fail("Unable to write the capture log");
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CaptureFile::Close()
{
    if (closed_) return !failed_;
    closed_ = true;
    if (fd_ < 0) return !failed_;
    plat::FileOps& ops = plat::FileOps::Current();
    // A failed flush does not stop the closing, so the descriptor is still released; if both fail,
    // the flush's reason is kept.
    if (ops.Fsync(fd_) != 0) Fail("Unable to flush the capture log");
    if (ops.Close(fd_) != 0) Fail("Unable to close the capture log");
    fd_ = -1;
    return !failed_;
}

}  // namespace ky
