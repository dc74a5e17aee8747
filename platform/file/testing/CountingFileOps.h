#pragma once
// Test support: the system's file calls, each one counted, put in place for
// the life of the object. Renames are kept with the path they put a file at,
// so that a test can tell how often a save replaced its target.
#include "file/FileOps.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class CountingFileOps : public FileOps {
public:
    CountingFileOps() : previous_(FileOps::Replace(this)) {}
    ~CountingFileOps() override { FileOps::Replace(previous_); }
    CountingFileOps(const CountingFileOps&) = delete;
    CountingFileOps& operator=(const CountingFileOps&) = delete;

    // Every call made, of any kind.
    int Calls() const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [name, count] : calls_)
            n += count;
        return n;
    }
    // Calls of one kind ("rename", "write", "open unnamed", ...).
    int Calls(const std::string& name) const
    {
        std::lock_guard lock(mutex_);
        auto found = calls_.find(name);
        return found == calls_.end() ? 0 : found->second;
    }
    // Renames that put a file at the path.
    int RenamesOnto(const std::filesystem::path& target) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const std::string& to : renamedTo_)
            n += std::filesystem::path(to) == target;
        return n;
    }

    int OpenUnnamed(const char* folder, mode_t mode) override
    {
        Count("open unnamed");
        return FileOps::OpenUnnamed(folder, mode);
    }
    int LinkUnnamed(int fd, const char* path) override
    {
        Count("link");
        return FileOps::LinkUnnamed(fd, path);
    }
    int MakeTemporary(char* pattern) override
    {
        Count("mkstemp");
        return FileOps::MakeTemporary(pattern);
    }
    ssize_t Write(int fd, const void* bytes, size_t size) override
    {
        Count("write");
        return FileOps::Write(fd, bytes, size);
    }
    int Fsync(int fd) override
    {
        Count("fsync");
        return FileOps::Fsync(fd);
    }
    int Fchmod(int fd, mode_t mode) override
    {
        Count("fchmod");
        return FileOps::Fchmod(fd, mode);
    }
    int Close(int fd) override
    {
        Count("close");
        return FileOps::Close(fd);
    }
    int Rename(const char* from, const char* to) override
    {
        {
            std::lock_guard lock(mutex_);
            ++calls_["rename"];
            renamedTo_.emplace_back(to);
        }
        return FileOps::Rename(from, to);
    }
    int Unlink(const char* path) override
    {
        Count("unlink");
        return FileOps::Unlink(path);
    }
    int SyncFolder(const char* path) override
    {
        Count("fsync folder");
        return FileOps::SyncFolder(path);
    }

private:
    void Count(const char* name)
    {
        std::lock_guard lock(mutex_);
        ++calls_[name];
    }

    FileOps* previous_;
    mutable std::mutex mutex_;
    std::map<std::string, int> calls_;
    std::vector<std::string> renamedTo_;
};

} // namespace plat
