#include "ZoneRegistry.h"

#include "MediatorLinkOwner.h"
#include "StackSystemSessions.h"
#include "stack/diag/ResultCode.h"

#include <algorithm>

namespace ky {

ZoneRegistry& ZoneRegistry::Instance()
{
    // Never destroyed: zones, their logs and monitors and the threads behind
    // them live until the process ends. Torn down at exit they would wait for
    // threads and take locks that another thread may hold, or, in a child
    // forked while another thread worked, a thread that is not there.
    static ZoneRegistry* registry = new ZoneRegistry;
    return *registry;
}

ZoneRegistry::ZoneRegistry()
    : ownLinkOwner_(std::make_unique<MediatorLinkOwner>()),
      ownSessions_(std::make_unique<StackSystemSessions>()),
      linkOwner_(ownLinkOwner_.get()),
      sessions_(ownSessions_.get())
{
}

void ZoneRegistry::SetBackEnds(ILinkOwner* linkOwner, ISystemSessions* sessions)
{
    std::lock_guard guard(lock_);
    linkOwner_ = linkOwner != nullptr ? linkOwner : ownLinkOwner_.get();
    sessions_ = sessions != nullptr ? sessions : ownSessions_.get();
}

uint32_t ZoneRegistry::NewZoneHandle()
{
    std::lock_guard guard(lock_);
    uint32_t handle = nextHandle_++;
    while (handle < kFirstHandle || zones_.count(handle) != 0) handle = nextHandle_++;
    handles_.push_back(handle);
    return handle;
}

uint32_t ZoneRegistry::Insert(uint32_t handle, std::unique_ptr<CVZoneImp> zone)
{
    zones_.emplace(handle, std::move(zone));
    return handle;
}

uint32_t ZoneRegistry::CreateZone(const DriverSettings& settings, const std::string& name, bool keepLinkOpen)
{
    std::lock_guard guard(lock_);
    const uint32_t handle = NewZoneHandle();
    return Insert(handle, std::make_unique<CVZoneImp>(handle, settings, name, keepLinkOpen));
}

uint32_t ZoneRegistry::CreateZone(const DriverSettings& settings, const AuthenticationSettings& auth,
                                  const std::string& name, bool keepLinkOpen)
{
    std::lock_guard guard(lock_);
    const uint32_t handle = NewZoneHandle();
    return Insert(handle, std::make_unique<CVZoneImp>(handle, settings, auth, name, keepLinkOpen));
}

uint32_t ZoneRegistry::CreateZone(const std::string& filePath, const std::string& name)
{
    std::lock_guard guard(lock_);
    const uint32_t handle = NewZoneHandle();
    return Insert(handle, std::make_unique<CVZoneImp>(handle, filePath, name));
}

CVZoneImp* ZoneRegistry::FindZone(const uint32_t* handle)
{
    std::lock_guard guard(lock_);
    auto it = zones_.find(handle != nullptr ? *handle : defaultHandle_);
    return it == zones_.end() ? nullptr : it->second.get();
}

uint32_t ZoneRegistry::DestroyZone(const uint32_t* handle)
{
    std::unique_ptr<CVZoneImp> zone;
    bool wasActive = false;
    {
        std::lock_guard guard(lock_);
        const uint32_t key = handle != nullptr ? *handle : defaultHandle_;
        auto it = zones_.find(key);
        if (it == zones_.end()) return rc::UnrecognizedZoneHandle;
        // Its monitor or model would be destroyed under the very delivery
        // that is calling.
        if (it->second->DeliversOnCurrentThread()) return rc::UnsupportedOperation;
        zone = std::move(it->second);
        zones_.erase(it);
        handles_.erase(std::remove(handles_.begin(), handles_.end(), key), handles_.end());
        if (zone.get() == active_) {
            active_ = nullptr;
            wasActive = true;
        }
    }
    // Taking the zone's monitors, logs and model off the packet path waits
    // for a client callback of this zone that is running; that callback may
    // itself call into the library, so the wait is made without the lock.
    // Nobody else reaches the zone any more.
    if (wasActive) zone->DeactivateZone();
    const bool keptLinkOpen = zone->KeepLinkOpen();
    zone.reset();

    std::lock_guard guard(lock_);
    // The link is the destroyed zone's unless another zone was made active meanwhile.
    if (wasActive && keptLinkOpen && active_ == nullptr) CloseCommLink();
    if (zones_.empty() && lastZoneHook_) lastZoneHook_();
    return rc::Success;
}

void ZoneRegistry::CloseCommLink()
{
    std::lock_guard guard(lock_);
    linkOwner_->Close();
}

void ZoneRegistry::CreateLinkSession()
{
    std::lock_guard guard(lock_);
    linkOwner_->CreateLinkSession();
}

void ZoneRegistry::Reset()
{
    std::lock_guard guard(lock_);
    if (active_ != nullptr) active_->DeactivateZone();
    active_ = nullptr;
    zones_.clear();
    handles_.clear();
    linkOwner_->Close();
    defaultHandle_ = 0;
    nextHandle_ = kFirstHandle;
    nameCounter_ = 0;
    linkOwner_ = ownLinkOwner_.get();
    sessions_ = ownSessions_.get();
    monitorFactory_ = nullptr;
    if (lastZoneHook_) lastZoneHook_();
    lastZoneHook_ = nullptr;
}

} // namespace ky
