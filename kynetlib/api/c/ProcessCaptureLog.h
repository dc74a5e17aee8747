#pragma once
// The capture log of all traffic of the process (CVSetLogFilePath): at most
// one logger, registered as an interceptor with the library's socket
// manager. Setting a new path replaces the earlier logger (its file closed,
// its writer stopped), so there is one file and one writer at a time.
//
// Threads: Replace and Close run on a client thread with the library lock
// held.
#include <memory>
#include <string>

namespace ky {

class ACPLogger;
struct PktInterceptor;

class ProcessCaptureLog {
public:
    static ProcessCaptureLog& Instance();

    // Throws what the logger throws when the file cannot be created or the
    // path is refused; the earlier logger then stays in place.
    void Replace(const std::string& path);

    // Ends the log (the library is unloaded): no more packets are taken, the
    // packets still queued are written and the file is flushed and closed.
    // True when a log was closed with every record written; false when none
    // was open or writing it failed (the reason is in the trace).
    bool Close();

private:
    ProcessCaptureLog() = default;
    ~ProcessCaptureLog();

    std::unique_ptr<ACPLogger> logger_;
    std::unique_ptr<PktInterceptor> interceptor_;
};

} // namespace ky
