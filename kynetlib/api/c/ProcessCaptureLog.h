#pragma once
// The capture log of all traffic of the process (CVSetLogFilePath): at most
// one logger, registered as an interceptor with the library's socket
// manager. Setting a new path replaces the earlier logger (its file closed,
// its writer stopped), so there is one file and one writer at a time.
//
// The log belongs to the process that opened it. A child forked from that
// process has a copy of the log but not its writer thread, and perhaps a
// copy of a lock that a thread of the parent held: there, Close does
// nothing, so the child neither waits nor writes into the parent's file.
//
// Threads: Replace runs on a client thread with the library lock held;
// Close on any thread, with or without it (the detach call does not wait for
// the library lock, which a request keeps until its time-out). Lock: lock_
// guards the logger; it comes after the library lock and before the socket
// manager's lock.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace ky {

class ACPLogger;
struct PktInterceptor;

class ProcessCaptureLog {
public:
    // Never destroyed: the log is closed by the detach call, not at exit.
    static ProcessCaptureLog& Instance();

    // Throws what the logger throws when the file cannot be created or the
    // path is refused; the earlier logger then stays in place.
    void Replace(const std::string& path);

    // Ends the log (the library is unloaded): no more packets are taken, the
    // packets still queued are written and the file is flushed and closed.
    // True when a log was closed with every record written; false when none
    // was open in this process or writing it failed (the reason is in the
    // trace).
    bool Close();

private:
    ProcessCaptureLog() = default;
    ~ProcessCaptureLog() = delete;

    std::mutex lock_;
    std::unique_ptr<ACPLogger> logger_;
    std::unique_ptr<PktInterceptor> interceptor_;
    std::atomic<pid_t> owner_{0};  // the process that opened the log; 0: none open
};

} // namespace ky
