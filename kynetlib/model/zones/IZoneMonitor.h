#pragma once
// A zone's monitor of one address as the zone's callback registry drives it.
// The monitor layer supplies the implementation through the registry's
// monitor factory; the zone owns its monitors and calls them on the caller's
// thread with the registry lock held.
#include "CVInterfaceRecords.h"

#include <functional>
#include <memory>

namespace ky {

class IAsyncUpdateHandler;

class IZoneMonitor {
public:
    virtual ~IZoneMonitor() = default;
    virtual uint32_t GetAddress() const = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    // A callback already there is enabled again instead of added twice.
    virtual void AddDataCallback(CVDataCallback callback) = 0;
    virtual void AddStatusCallback(CVStatusCallback callback) = 0;
    virtual void AddHandler(IAsyncUpdateHandler* handler) = 0;
    virtual void RemoveDataCallback(CVDataCallback callback) = 0;
    virtual void RemoveStatusCallback(CVStatusCallback callback) = 0;
    virtual void RemoveHandler(IAsyncUpdateHandler* handler) = 0;
    // True on the thread that is delivering a record of this monitor (its
    // callbacks run there).
    virtual bool DeliversOnCurrentThread() const { return false; }
};

using ZoneMonitorFactory = std::function<std::unique_ptr<IZoneMonitor>(uint32_t address)>;

} // namespace ky
