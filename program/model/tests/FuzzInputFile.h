#pragma once
// A fuzz target's input as a file, for readers that take a path: one file
// kept open and rewritten in place for every input, in memory (/dev/shm)
// where the system has such a folder, since a file on disk costs a journal
// commit for every input. Removed when the process ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tdl::test {

class FuzzInputFile {
public:
    // `name`: the file's name, made unique to the process.
    explicit FuzzInputFile(const std::string& name)
    {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm", ec)
                                                 ? std::filesystem::path("/dev/shm")
                                                 : std::filesystem::temp_directory_path();
        path_ = (folder / (std::to_string(::getpid()) + "_" + name)).string();
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    ~FuzzInputFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        std::remove(path_.c_str());
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    const std::string& Path() const { return path_; }

    // The file holds exactly these bytes.
    void Write(const void* data, size_t size)
    {
        if (fd_ < 0 || ::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size))
            std::abort(); // the harness cannot work: no finding of the reader
    }

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace tdl::test
