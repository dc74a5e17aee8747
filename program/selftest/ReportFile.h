#pragma once
// The unit-test report file. It is written to a temporary file beside the
// target and put in place by Close (flushed to the disk first), so that a run
// that breaks off, or a disk that fails, never leaves a half-written report
// over the previous one. Lines end in CR LF.
#include "selftest/TextStream.h"

#include "file/AtomicFile.h"

#include <memory>
#include <string>

namespace tdl {

class ReportFile : public TextStream {
public:
    ReportFile() = default;
    // Removes the temporary file when Close was not reached.
    ~ReportFile() override = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Opens the report for writing ("c:\..." paths go through the drive root);
    // raises the file-access error (75) when it cannot be created.
    void Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr && file_->IsOpen(); }
    void WriteLine(const std::string& line) override;
    // Puts the report in place; raises 75 when that or an earlier write
    // failed (the previous report then stays as it was).
    void Close();

private:
    [[noreturn]] void Fail(const std::string& what);

    std::unique_ptr<plat::AtomicFile> file_;
    bool writeFailed_ = false;
};

} // namespace tdl
