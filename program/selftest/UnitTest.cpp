/*
 * Writes the lines of failed checks. The two assertions hand a failure to UT_LogFailure, which
 * quotes the message, and UT_WriteFailureLine then chooses between the stream and the failure
 * list. Errors from the list's path, open, write or close all come out as the same file-access
 * error.
 */
#include "selftest/UnitTest.h"

#include "devices/packetlog/PacketLogging.h"
#include "error/ProgramError.h"
#include "model/RuntimeError.h"
#include "paths/DrivePath.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tdl {

namespace {

[[noreturn]] void FailureListError() {
    throw plat::ProgramError(kErrFileAccess, "UnitTest::UT_LogFailure", RuntimeErrorText(kErrFileAccess));
}

// One write per line, so that lines of several runs never interleave.
void AppendToFailureList(const std::string& line) {
    std::string path;
    try {
        path = plat::DrivePath::Map(kUnitTestFailureFile).string();
    } catch (const std::exception&) {
        FailureListError();
    }
    // O_APPEND places each write at the current end of the file, so runs sharing the list do not
    // overwrite each other.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) FailureListError();
    const std::string text = line + "\r\n";
    std::size_t done = 0;
    while (done < text.size()) {
        // A short write resumes where it stopped: after 40 of 60 bytes, the next call gets the
        // last 20. An interrupted call is repeated, while a result of 0 counts as an error so that
        // the loop cannot spin.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            FailureListError();
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so this result counts too.
    if (::close(fd) != 0) FailureListError();
}

} // namespace

void UT_WriteFailureLine(const std::string& line, TextStream* stream) {
    if (stream) {
        stream->WriteLine(line);
        return;
    }
    AppendToFailureList(line + " @ " + PacketLogging::NowText());
}

bool UT_LogFailure(bool flag, const std::string& message, TextStream* stream) {
    if (flag) return true;
    UT_WriteFailureLine("FAIL: '" + message + "'", stream);
    return false;
}

bool UT_AssertTrue(bool condition, const std::string& message, TextStream* stream) {
    return condition ? true : UT_LogFailure(false, message, stream);
}

bool UT_AssertFalse(bool condition, const std::string& message, TextStream* stream) {
    return condition ? UT_LogFailure(false, message, stream) : true;
}

} // namespace tdl
