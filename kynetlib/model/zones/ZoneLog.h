#pragma once
// One capture log of a zone: its logger and the interceptor that attaches
// the logger to the packet path (active: registered with the socket manager;
// paused: kept aside). Stopped, running or paused; a running log is also
// suspended while its zone is not the active one (the process has one link:
// the packets of that time are another zone's) and runs again when the zone
// is activated. The log owns its logger and releases it (file closed,
// writer stopped) when it is closed or destroyed.
//
// Called on the caller's thread with the registry lock held, which comes
// before the socket manager's lock. Socket-manager failures are swallowed.
#include "stack/core/PktInterceptor.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ky {

class ACPLogger;

class ZoneLog {
public:
    ZoneLog(std::shared_ptr<ACPLogger> logger, uint32_t points);
    ~ZoneLog();
    ZoneLog(const ZoneLog&) = delete;
    ZoneLog& operator=(const ZoneLog&) = delete;

    void Start();
    void Pause();
    void Resume();
    void Stop();
    // Stops the log and closes its file: false when a record could not be
    // written or the file not closed cleanly (Error says why).
    bool Close();
    std::string Error() const;
    // While another zone is active; Unsuspend puts a suspended log back.
    void Suspend();
    void Unsuspend();
    bool IsActive() const { return active_ != nullptr; }
    bool IsSuspended() const { return suspended_ != nullptr; }
    bool IsPaused() const { return paused_ != nullptr; }
    ACPLogger* Logger() const { return logger_.get(); }

private:
    // Takes the running interceptor off the packet path into `aside`, or
    // puts the one kept in `aside` back; nothing when there is none.
    void Detach(std::unique_ptr<PktInterceptor>& aside);
    void Attach(std::unique_ptr<PktInterceptor>& aside);

    std::shared_ptr<ACPLogger> logger_;
    std::unique_ptr<PktInterceptor> active_;
    std::unique_ptr<PktInterceptor> paused_;
    std::unique_ptr<PktInterceptor> suspended_;
    uint32_t points_;
};

} // namespace ky
