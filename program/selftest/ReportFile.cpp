#include "selftest/ReportFile.h"

#include "error/ProgramError.h"
#include "model/RuntimeError.h"
#include "paths/DrivePath.h"

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tdl {

ReportFile::~ReportFile() {
    if (!out_.is_open()) return;
    out_.close();
    std::error_code ec;
    fs::remove(temp_, ec);
}

void ReportFile::Fail(const std::string& what) {
    throw plat::ProgramError(kErrFileAccess, "ReportFile::" + what, RuntimeErrorText(kErrFileAccess));
}

void ReportFile::Open(const std::string& path) {
    if (out_.is_open()) Fail("Open");
    path_ = path;
    try {
        target_ = plat::DrivePath::Map(path);
    } catch (const std::exception&) {
        Fail("Open");
    }
    std::string pattern = (target_.parent_path() / ("." + target_.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) Fail("Open");
    ::close(fd);
    temp_ = pattern;
    out_.open(temp_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_.is_open()) {
        std::error_code ec;
        fs::remove(temp_, ec);
        Fail("Open");
    }
}

void ReportFile::WriteLine(const std::string& line) {
    if (!out_.is_open()) Fail("WriteLine");
    out_ << line << "\r\n";
    if (!out_) Fail("WriteLine");
}

void ReportFile::Close() {
    if (!out_.is_open()) return;
    out_.flush();
    const bool written = static_cast<bool>(out_);
    out_.close();
    std::error_code ec;
    if (written) {
        // Readable as a file created by the operator would be.
        fs::permissions(temp_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read,
                        fs::perm_options::replace, ec);
        fs::rename(temp_, target_, ec);
        if (!ec) return;
    }
    fs::remove(temp_, ec);
    Fail("Close");
}

} // namespace tdl
