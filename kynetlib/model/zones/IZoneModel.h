#pragma once
// A zone's logical switching model as the zone drives it: the model, its
// monitor (all traffic) and the handlers that receive its updates through the
// dispatch centre. The model layer supplies the implementation; the zone owns
// it and calls it on the caller's thread with the registry lock held.
#include "CVInterfaceRecords.h"
#include "CVSystemCache.h"

namespace ky {

class IAsyncUpdateHandler;

class IZoneModel {
public:
    virtual ~IZoneModel() = default;
    // The cache the zone answers from once the model is attached.
    virtual CVSystemCache MakeSystemCache() = 0;
    // Activation: the model's monitor starts; then the status of every VM is
    // asked (false at the first request that fails); then the handlers are
    // put on the dispatch centre.
    virtual void ActivateMonitor() = 0;
    virtual bool RequestStatusDump() = 0;
    virtual void AttachHandlers() = 0;
    // Deactivation: the monitor stops and the handlers come off.
    virtual void Deactivate() = 0;
    virtual void AddStatusCallback(CVStatusCallback callback) = 0;
    virtual void AddAsyncHandler(IAsyncUpdateHandler* handler) = 0;
    // The handler receives nothing once this returns (a delivery in progress
    // is waited for).
    virtual void RemoveAsyncHandler(IAsyncUpdateHandler* handler) = 0;
    // True on a thread that is delivering the model's records to its
    // handlers (a callback of the zone runs there).
    virtual bool DeliversOnCurrentThread() const { return false; }
};

} // namespace ky
