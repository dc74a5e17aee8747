#pragma once
// Test support: the system's file calls with one of them failing for real,
// put in place for the life of the object. A failing write first writes part
// of the bytes (a short write, as on a disk that fills up) and then fails
// with ENOSPC; a stalled write first writes part and then makes no progress
// (returns 0, without an error); the other calls fail with EIO before doing
// anything.
//
// A stalled write is a fault the save must end itself. So that a save that
// keeps writing fails its row at once instead of hanging its test, the
// stalled write gives up after kNoProgressBound writes that made no
// progress: it then fails with EIO, and Failures() tells how often the
// save wrote in vain.
#include "file/FileOps.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace plat {

// Whether the folder's file system makes files without a name (O_TMPFILE),
// which saves write before they name them.
inline bool SupportsUnnamedFiles(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

class FailingFileOps : public FileOps {
public:
    // Link: naming the unnamed temporary file, made only where the file
    // system has such files (SupportsUnnamedFiles). FolderSync: the flush of
    // the folder after the rename, when the new file is already in place (not
    // in kCalls, the calls whose failure fails the save).
    enum class Call { Write, StalledWrite, Fsync, Link, Close, Rename, FolderSync };
    static constexpr Call kCalls[] = {Call::Write, Call::StalledWrite, Call::Fsync, Call::Link, Call::Close,
                                      Call::Rename};
    static constexpr int kNoProgressBound = 1000;

    static std::string Name(Call call)
    {
        switch (call) {
        case Call::Write: return "write";
        case Call::StalledWrite: return "write that makes no progress";
        case Call::Fsync: return "fsync";
        case Call::Link: return "link";
        case Call::Close: return "close";
        case Call::Rename: return "rename";
        case Call::FolderSync: return "folder flush";
        }
        return "?";
    }

    explicit FailingFileOps(Call call) : call_(call), previous_(FileOps::Replace(this)) {}
    ~FailingFileOps() override { FileOps::Replace(previous_); }
    FailingFileOps(const FailingFileOps&) = delete;
    FailingFileOps& operator=(const FailingFileOps&) = delete;

    // How often the failing call was made (and failed).
    int Failures() const { return failures_.load(); }

    ssize_t Write(int fd, const void* bytes, size_t size) override
    {
        if (call_ != Call::Write && call_ != Call::StalledWrite)
            return FileOps::Write(fd, bytes, size);
        if (!shortWritten_.exchange(true) && size > 1)
            return FileOps::Write(fd, bytes, size / 2);
        if (call_ == Call::StalledWrite) {
            if (++failures_ < kNoProgressBound)
                return 0;
            errno = EIO; // the bound: a save that would have written for ever
            return -1;
        }
        ++failures_;
        errno = ENOSPC;
        return -1;
    }
    int Fsync(int fd) override { return call_ == Call::Fsync ? Failed() : FileOps::Fsync(fd); }
    int LinkUnnamed(int fd, const char* path) override
    {
        return call_ == Call::Link ? Failed() : FileOps::LinkUnnamed(fd, path);
    }
    int Close(int fd) override
    {
        if (call_ != Call::Close)
            return FileOps::Close(fd);
        // The descriptor is released, as close does even when it reports an error.
        FileOps::Close(fd);
        return Failed();
    }
    int Rename(const char* from, const char* to) override
    {
        return call_ == Call::Rename ? Failed() : FileOps::Rename(from, to);
    }
    int SyncFolder(const char* path) override
    {
        return call_ == Call::FolderSync ? Failed() : FileOps::SyncFolder(path);
    }

private:
    int Failed()
    {
        ++failures_;
        errno = EIO;
        return -1;
    }

    Call call_;
    FileOps* previous_;
    std::atomic<bool> shortWritten_ {false};
    std::atomic<int> failures_ {0};
};

} // namespace plat
