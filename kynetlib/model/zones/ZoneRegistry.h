#pragma once
// Every zone of the process under its handle, the active zone (one at a
// time: the process has one link), the default handle, the name counter, and
// the back-ends through which zones reach the system (link owner, requests,
// monitor factory).
//
// Lock: one re-entrant registry lock (the library lock, LibraryLock.h)
// guards all of it. It comes first in the
// stack's lock order, before the socket manager (rank 1), the router's
// registration lock (2), the comm mediator (3) and the chain-link locks (4):
// a thread holding it may take those, never the reverse. Receive and worker
// threads of the stack never take it. Library entry points hold it for the
// whole call (CVDiscover takes it for its lifetime), so calls on different
// zones from several threads run one after the other instead of switching
// the active zone under each other.
//
// A zone is released only by DestroyZone; the registry itself is never
// destroyed (zones left open end with the process).
#include "CVZoneImp.h"
#include "ILinkOwner.h"
#include "ISystemSessions.h"
#include "IZoneMonitor.h"
#include "LibraryLock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ky {

class ZoneRegistry {
public:
    static constexpr uint32_t kFirstHandle = 0x1000;

    static ZoneRegistry& Instance();

    LibraryLock& Lock() { return lock_; }

    // New handle: 0x1000 for the first zone of the process, then one more
    // per zone. A handle is never handed out twice (until Reset), so a kept
    // copy of a destroyed zone's handle never reaches another zone.
    uint32_t NewZoneHandle();
    uint32_t CreateZone(const DriverSettings& settings, const std::string& name, bool keepLinkOpen);
    uint32_t CreateZone(const DriverSettings& settings, const AuthenticationSettings& auth, const std::string& name,
                        bool keepLinkOpen);
    uint32_t CreateZone(const std::string& filePath, const std::string& name);
    // Null handle pointer: the default handle. Null when no zone has it.
    CVZoneImp* FindZone(const uint32_t* handle);
    CVZoneImp* GetActiveZone() { return active_; }
    void SetActiveZone(CVZoneImp* zone) { active_ = zone; }
    // 0xFD0D0009 for an unknown (or destroyed) handle. 0xFF020004 when the
    // calling thread is delivering one of the zone's own records (a callback
    // of the zone destroying it; nothing changes). Else the zone is taken out
    // of the registry, deactivated (its link closed when it kept it open) and
    // destroyed, and 0xFF000000. The deactivation and destruction wait for a
    // client callback of the zone that is running, without the registry lock
    // (unless the caller holds it), so such a callback may call the library.
    uint32_t DestroyZone(const uint32_t* handle);
    // Deletes the link session and closes the process's link.
    void CloseCommLink();
    void CreateLinkSession();
    uint32_t& DefaultHandle() { return defaultHandle_; }
    uint32_t NextNameNumber() { return ++nameCounter_; }
    std::vector<uint32_t> Handles() const { return handles_; }
    size_t ZoneCount() const { return zones_.size(); }

    // Back-ends; the stack's unless replaced (tests). Not owned when set.
    ILinkOwner& LinkOwner() { return *linkOwner_; }
    ISystemSessions& Sessions() { return *sessions_; }
    void SetBackEnds(ILinkOwner* linkOwner, ISystemSessions* sessions);
    const ZoneMonitorFactory& MonitorFactory() const { return monitorFactory_; }
    void SetMonitorFactory(ZoneMonitorFactory factory) { monitorFactory_ = std::move(factory); }
    // Run when the last zone is destroyed (the model layer drops its
    // dispatch centre there).
    void SetLastZoneHook(std::function<void()> hook) { lastZoneHook_ = std::move(hook); }

    // Destroys every zone and restores the defaults, the handle count
    // included (process unload, tests).
    void Reset();

private:
    ZoneRegistry();
    uint32_t Insert(uint32_t handle, std::unique_ptr<CVZoneImp> zone);

    LibraryLock lock_;
    std::map<uint32_t, std::unique_ptr<CVZoneImp>> zones_;
    std::vector<uint32_t> handles_;
    CVZoneImp* active_ = nullptr;
    uint32_t defaultHandle_ = 0;
    uint32_t nextHandle_ = kFirstHandle;
    uint32_t nameCounter_ = 0;
    std::unique_ptr<ILinkOwner> ownLinkOwner_;
    std::unique_ptr<ISystemSessions> ownSessions_;
    ILinkOwner* linkOwner_;
    ISystemSessions* sessions_;
    ZoneMonitorFactory monitorFactory_;
    std::function<void()> lastZoneHook_;
};

} // namespace ky
