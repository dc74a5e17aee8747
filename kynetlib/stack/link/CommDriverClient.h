#pragma once
// The half of a frame that owns its byte driver and hears from it. One
// instance per driver class; each frame derives from PktHandlerChain and from
// CommDriverClient over its driver.
//
// Threads: OnDriverData runs on the driver's receive thread with no lock of
// the driver held. Send runs on the sender's thread (or on the receive thread,
// for an answer the frame writes itself).
//
// Life: the constructor builds the driver (a driver that cannot open its port
// throws, and then no driver exists); the frame calls StartDriver at the end
// of its own constructor and StopDriver at the start of its destructor, so
// that the receive thread never calls into a frame that is half built or
// half gone. The destructor stops the driver when the frame did not, then
// deletes it.
#include "stack/core/KySystemError.h"
#include "stack/core/SendDeadline.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/link/CommDriver.h"
#include "stack/link/DriverSettings.h"

#include <cstdint>
#include <memory>

namespace ky {

template <class Driver>
class CommDriverClient {
public:
    // Driver time-out of every frame send (the driver's own write wait).
    static constexpr uint32_t kSendTimeout = 300000;

    explicit CommDriverClient(const DriverSettings& settings) : driver_(new Driver(settings, this)) {}

    virtual ~CommDriverClient() { StopDriver(); }

    CommDriverClient(const CommDriverClient&) = delete;
    CommDriverClient& operator=(const CommDriverClient&) = delete;

    // Bytes or an error from the driver's receive thread; the client's own
    // version ignores everything. Frames override it.
    virtual void OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind)
    {
        (void)bytes;
        (void)length;
        (void)kind;
    }

    // True when the driver wrote all bytes (status 3). The write waits at
    // most `timeout`, and no longer than the sending request allows
    // (SendDeadline).
    bool Send(const uint8_t* buffer, uint32_t length, uint32_t timeout = kSendTimeout)
    {
        return driver_ && driver_->Send(buffer, length, SendDeadline::Cap(timeout)) == TxRequest::kSent;
    }

    Driver* GetDriver() const { return driver_.get(); }

protected:
    // Throws KySystemError when the threads cannot be started.
    void StartDriver()
    {
        if (!driver_->StartThreads())
            throw KySystemError("CommDriver::StartThreads()");
    }

    // Stops the driver's threads (the driver class's time-out). When a thread
    // did not end in time the driver is kept alive (leaked) rather than freed
    // under a running thread.
    void StopDriver()
    {
        if (!driver_ || stopped_)
            return;
        stopped_ = true;
        if (!driver_->StopThreads(Driver::kStopTimeoutMs)) {
            Ky_Debug(1, "KynetLib: a link driver did not stop in time; it is left allocated\n");
            (void)driver_.release();
        }
    }

private:
    std::unique_ptr<Driver> driver_;
    bool stopped_ = false;
};

} // namespace ky

