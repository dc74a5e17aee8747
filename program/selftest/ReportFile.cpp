#include "selftest/ReportFile.h"

#include "error/ProgramError.h"
#include "model/RuntimeError.h"
#include "paths/DrivePath.h"

namespace tdl {

void ReportFile::Fail(const std::string& what) {
    throw plat::ProgramError(kErrFileAccess, "ReportFile::" + what, RuntimeErrorText(kErrFileAccess));
}

void ReportFile::Open(const std::string& path) {
    if (IsOpen()) Fail("Open");
    std::filesystem::path target;
    try {
        target = plat::DrivePath::Map(path);
    } catch (const std::exception&) {
        Fail("Open");
    }
    file_ = std::make_unique<plat::AtomicFile>(target);
    writeFailed_ = false;
    if (!file_->Open()) {
        file_.reset();
        Fail("Open");
    }
}

void ReportFile::WriteLine(const std::string& line) {
    if (!IsOpen()) {
        // A write that failed before is raised once; the rest of the run is
        // not broken off for it, and Close reports it again.
        if (writeFailed_) return;
        Fail("WriteLine");
    }
    if (!file_->Write(line + "\r\n")) {
        writeFailed_ = true;
        Fail("WriteLine");
    }
}

void ReportFile::Close() {
    if (file_ == nullptr) return;
    std::unique_ptr<plat::AtomicFile> file = std::move(file_);
    // Readable as a file created by the operator would be.
    if (writeFailed_ || !file->Commit(0644)) Fail("Close");
}

} // namespace tdl
