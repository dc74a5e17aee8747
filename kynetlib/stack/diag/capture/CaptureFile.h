#pragma once
// The file of one capture log, written in place: opened at its path (an
// existing regular file is emptied, a missing one created), every Write goes
// straight to the file with the system's write (no buffer in the process,
// so what was written survives the process), Close flushes it to the disk
// and closes it. A path that exists and is not a regular file is refused
// before anything is opened, so a folder, a named pipe or a device is never
// written to nor replaced. Writes and the closing go through the replaceable
// file calls (plat::FileOps), so tests can make them fail.
//
// Threads: one thread at a time (the logger's writer, then its owner).
#include <cstddef>
#include <filesystem>
#include <string>

namespace ky {

class CaptureFile {
public:
    // Throws CaptureLogRefused when the path exists and is not a regular
    // file, KySystemError "Unable to open log file in the specified
    // directory. <reason>" when it cannot be opened or emptied.
    explicit CaptureFile(const std::filesystem::path& path);
    // Closes the file when Close was not called (its result is lost).
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Writes all bytes (a short write is continued). After the first failure
    // nothing more is written and every call returns false.
    bool Write(const void* bytes, size_t size);
    // Flushes and closes; false when that or an earlier write failed. Only
    // the first call closes; later calls give the same answer.
    bool Close();

    bool Failed() const { return failed_; }
    // "<what> <path>: <system's reason>" of the first failure.
    const std::string& Error() const { return error_; }
    // errno of the first failure (0 when none).
    int ErrorNumber() const { return errorNumber_; }
    // True when the file did not exist before this object created it.
    bool Created() const { return created_; }
    const std::filesystem::path& Path() const { return path_; }

    // What a file type is called in the refusal ("a folder", "a named pipe
    // (FIFO)"...), from a stat mode.
    static std::string KindOf(unsigned mode);

private:
    bool Fail(const char* what);

    std::filesystem::path path_;
    int fd_ = -1;
    bool created_ = false;
    bool failed_ = false;
    bool closed_ = false;
    int errorNumber_ = 0;
    std::string error_;
};

}  // namespace ky
