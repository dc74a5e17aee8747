#pragma once
// Test support: a small memory file system (tmpfs) of the test's own, so that
// a save meets a disk that is really full. The test process moves into a
// mount namespace of its own first (EnterPrivateMounts, before any thread
// starts: from a static initializer), so the mounts are seen by the test and
// the programs it starts, and by nothing else; they go with the process.
// As root the namespace is a plain one; otherwise a user namespace is tried.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace plat::testing {

struct PrivateMounts {
    bool entered = false;
    std::string reason;  // why not, when not entered

    static PrivateMounts& Get()
    {
        static PrivateMounts mounts = Enter();
        return mounts;
    }

private:
    static bool WriteText(const char* path, const std::string& text)
    {
        std::ofstream out(path);
        out << text;
        out.flush();
        return static_cast<bool>(out);
    }

    static PrivateMounts Enter()
    {
        PrivateMounts result;
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWNS) != 0) {
            const int plain = errno;
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                result.reason = std::string("no mount namespace of its own (unshare: ") + std::strerror(plain) +
                                "; with a user namespace: " + std::strerror(errno) + ")";
                return result;
            }
            WriteText("/proc/self/setgroups", "deny");
            if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
                !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
                result.reason = "the user namespace has no identity mapped";
                return result;
            }
        }
        // Mounts made here stay here.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            result.reason = std::string("mounts stay shared: ") + std::strerror(errno);
            return result;
        }
        result.entered = true;
        return result;
    }
};

// Called from a static initializer of the test program.
inline bool EnterPrivateMounts() { return PrivateMounts::Get().entered; }

class SmallFileSystem {
public:
    // Mounts a tmpfs of `bytes` at the folder (made when missing). Mounted()
    // says whether it worked, Reason() why not.
    SmallFileSystem(const std::filesystem::path& folder, size_t bytes) : folder_(folder)
    {
        if (!PrivateMounts::Get().entered) {
            reason_ = PrivateMounts::Get().reason;
            return;
        }
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            reason_ = std::string("tmpfs not mounted: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }

    // Mounts it again read-only: every write into it fails with EROFS, also
    // for root (whom a folder's mode does not stop).
    bool MakeReadOnly()
    {
        return mounted_ && ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                                   nullptr) == 0;
    }
    const std::string& Reason() const { return reason_; }

    // Takes every byte left with the file `name`, in ever smaller pieces, then
    // gives `leave` bytes back: a write that needs more room than that fails
    // with ENOSPC.
    bool Fill(size_t leave = 0, const std::string& name = "filler")
    {
        const int fd = ::open((folder_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        static char block[1 << 16];
        for (size_t piece = sizeof block; piece > 0; piece /= 2)
            while (::write(fd, block, piece) == static_cast<ssize_t>(piece)) {
            }
        bool full = errno == ENOSPC;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (leave > 0)
            full = full && size >= static_cast<off_t>(leave) && ::ftruncate(fd, size - static_cast<off_t>(leave)) == 0;
        ::close(fd);
        return full;
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string reason_;
};

} // namespace plat::testing
