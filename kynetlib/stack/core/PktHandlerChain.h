#pragma once
// Common base of every link of the transport chain (frames, authentication,
// router, sockets). Holds the two neighbours (not owned), runs the registered
// interceptors and the link's own hooks, and passes packets on.
//
// Receive (driver's receive thread): interceptors for point 1, OnReceive()
// without any lock of this link, interceptors for point 2 (their result is
// ignored when OnReceive took the packet), then the upper neighbour's Receive
// with the upper lock held until it returns. Transmit (sender's thread) is the
// mirror image with points 4 and 8, OnTransmit() and the lower lock.
// The two directions take different locks, so a packet going down and one
// going up can pass the same link at the same time. Lock rank: chain link
// (see CriticalSection.h); setting or clearing a neighbour waits for a packet
// in progress in that direction.
#include "stack/core/CriticalSection.h"
#include "stack/core/IPktHandler.h"
#include "stack/core/PktInterceptor.h"

#include <cstddef>
#include <vector>

namespace ky {

class PktHandlerChain : public IPktHandler {
public:
    PktHandlerChain() = default;
    // Empties the interceptor list (the records are not deleted).
    ~PktHandlerChain() override;
    PktHandlerChain(const PktHandlerChain&) = delete;
    PktHandlerChain& operator=(const PktHandlerChain&) = delete;

    uint32_t Receive(PktBuffer** packet) override;
    uint32_t Transmit(PktBuffer** packet) override;

    // Neighbour wiring; each returns 0. Clear* return the previous neighbour.
    virtual uint32_t SetLower(IPktHandler* link);
    virtual uint32_t SetUpper(IPktHandler* link);
    virtual IPktHandler* ClearLower();
    virtual IPktHandler* ClearUpper();
    virtual IPktHandler* GetLower();
    virtual IPktHandler* GetUpper();

    // Appends in registration order / removes every entry equal to it.
    virtual void AddInterceptor(PktInterceptor* interceptor);
    virtual void RemoveInterceptor(PktInterceptor* interceptor);
    size_t InterceptorCount();

protected:
    // The link's own processing; defaults pass (8 and 3).
    virtual uint32_t OnTransmit(PktBuffer** packet);
    virtual uint32_t OnReceive(PktBuffer** packet);

    // Runs the interceptors for one point with the interceptor lock held;
    // returns the pass code (3 or 8) or the first result that differs.
    uint32_t RunInterceptors(uint32_t point, PktBuffer* packet);

    CriticalSection lowerLock_;        // guards lower_, held across lower_->Transmit
    CriticalSection upperLock_;        // guards upper_, held across upper_->Receive
    CriticalSection interceptorLock_;  // guards interceptors_, held while they run

private:
    IPktHandler* lower_ = nullptr;
    IPktHandler* upper_ = nullptr;
    std::vector<PktInterceptor*> interceptors_;
};

} // namespace ky
