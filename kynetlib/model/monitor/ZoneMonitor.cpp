#include "model/monitor/ZoneMonitor.h"

#include "stack/core/KynetSocketManager.h"

#include <algorithm>

namespace ky {

ZoneMonitor::ZoneMonitor(uint32_t address, KynetSocketManager* manager)
    : address_(address), manager_(manager)
{
    interceptor_.points = kInterceptionPoints;
    translator_ = std::make_unique<NetworkTrafficTranslator>(this);
    interceptor_.handler = translator_.get();
}

ZoneMonitor::ZoneMonitor(uint32_t address, CVDataCallback callback, KynetSocketManager* manager)
    : ZoneMonitor(address, manager)
{
    AddDataCallback(callback);
}

ZoneMonitor::ZoneMonitor(uint32_t address, CVStatusCallback callback, KynetSocketManager* manager)
    : ZoneMonitor(address, manager)
{
    AddStatusCallback(callback);
}

ZoneMonitor::ZoneMonitor(uint32_t address, IAsyncUpdateHandler* handler, KynetSocketManager* manager)
    : ZoneMonitor(address, manager)
{
    AddHandler(handler);
}

ZoneMonitor::ZoneMonitor(const ZoneMonitor& other) : ZoneMonitor(other.address_, other.manager_)
{
    std::lock_guard<std::recursive_mutex> hold(other.deliveryLock_);
    for (IAsyncUpdateHandler* entry : other.delivery_) {
        if (!entry) continue;
        auto it = std::find_if(other.wrappers_.begin(), other.wrappers_.end(),
                               [entry](const AsyncUpdateHandlerWrapper& w) { return &w == entry; });
        if (it != other.wrappers_.end()) {
            wrappers_.push_back(*it);
            delivery_.push_back(&wrappers_.back());
        } else {
            delivery_.push_back(entry);
        }
    }
}

ZoneMonitor::~ZoneMonitor()
{
    try {
        Deactivate();
    } catch (...) {
        // Taking an interceptor off only erases it from a list; a destructor
        // must not throw in any case.
    }
    translator_->DetachSink();
    {
        std::lock_guard<std::recursive_mutex> hold(deliveryLock_);
        delivery_.clear();
    }
    translator_.reset();
}

KynetSocketManager& ZoneMonitor::Manager() const
{
    return manager_ ? *manager_ : KynetSocketManager::Instance(kLibraryAddress);
}

void ZoneMonitor::AddDataCallback(CVDataCallback callback)
{
    if (!callback) return;
    std::lock_guard<std::recursive_mutex> hold(deliveryLock_);
    for (auto& w : wrappers_) {
        if (w.GetDataCallback() == callback) {
            w.Enable();
            return;
        }
    }
    wrappers_.emplace_back(callback);
    delivery_.push_back(&wrappers_.back());
}

void ZoneMonitor::AddStatusCallback(CVStatusCallback callback)
{
    if (!callback) return;
    std::lock_guard<std::recursive_mutex> hold(deliveryLock_);
    for (auto& w : wrappers_) {
        if (w.GetStatusCallback() == callback) {
            w.Enable();
            return;
        }
    }
    wrappers_.emplace_back(callback);
    delivery_.push_back(&wrappers_.back());
}

void ZoneMonitor::AddHandler(IAsyncUpdateHandler* handler)
{
    if (!handler) return;
    std::lock_guard<std::recursive_mutex> hold(deliveryLock_);
    if (std::find(delivery_.begin(), delivery_.end(), handler) != delivery_.end()) return;
    delivery_.push_back(handler);
}

class ZoneMonitor::RemovalTurn {
public:
    explicit RemovalTurn(ZoneMonitor& monitor) : monitor_(monitor)
    {
        std::lock_guard<std::mutex> hold(monitor_.turnLock_);
        ++monitor_.removers_;
    }
    ~RemovalTurn()
    {
        {
            std::lock_guard<std::mutex> hold(monitor_.turnLock_);
            --monitor_.removers_;
        }
        monitor_.removalsDone_.notify_all();
    }
    RemovalTurn(const RemovalTurn&) = delete;
    RemovalTurn& operator=(const RemovalTurn&) = delete;

private:
    ZoneMonitor& monitor_;
};

void ZoneMonitor::WaitForRemovals()
{
    std::unique_lock<std::mutex> hold(turnLock_);
    removalsDone_.wait(hold, [this] { return removers_ == 0; });
}

template <typename Match>
void ZoneMonitor::RemoveWrapper(Match match)
{
    RemovalTurn turn(*this);
    std::lock_guard<std::recursive_mutex> hold(deliveryLock_);
    auto it = std::find_if(wrappers_.begin(), wrappers_.end(), match);
    if (it == wrappers_.end()) return;
    auto entry = std::find(delivery_.begin(), delivery_.end(), &*it);
    if (delivering_) {
        // Removed by a callback of this very delivery: the wrapper may be
        // the one running, so it lives until the delivery ends.
        if (entry != delivery_.end()) *entry = nullptr;
        retired_.splice(retired_.end(), wrappers_, it);
    } else {
        if (entry != delivery_.end()) delivery_.erase(entry);
        wrappers_.erase(it);
    }
}

void ZoneMonitor::RemoveDataCallback(CVDataCallback callback)
{
    if (!callback) return;
    RemoveWrapper([callback](const AsyncUpdateHandlerWrapper& w) { return w.GetDataCallback() == callback; });
}

void ZoneMonitor::RemoveStatusCallback(CVStatusCallback callback)
{
    if (!callback) return;
    RemoveWrapper([callback](const AsyncUpdateHandlerWrapper& w) { return w.GetStatusCallback() == callback; });
}

void ZoneMonitor::RemoveHandler(IAsyncUpdateHandler* handler)
{
    if (!handler) return;
    RemovalTurn turn(*this);
    std::lock_guard<std::recursive_mutex> hold(deliveryLock_);
    auto entry = std::find(delivery_.begin(), delivery_.end(), handler);
    if (entry == delivery_.end()) return;
    if (delivering_)
        *entry = nullptr;
    else
        delivery_.erase(entry);
}

void ZoneMonitor::Activate()
{
    std::lock_guard<std::mutex> hold(stateLock_);
    if (active_) return;
    if (address_ == kAllTraffic)
        Manager().AddInterceptor(&interceptor_);
    else
        Manager().AddSocketInterceptor(&interceptor_, address_);
    active_ = true;
}

void ZoneMonitor::Deactivate()
{
    std::lock_guard<std::mutex> hold(stateLock_);
    if (!active_) return;
    if (address_ == kAllTraffic)
        Manager().RemoveInterceptor(&interceptor_);
    else
        Manager().RemoveSocketInterceptor(&interceptor_, address_);
    active_ = false;
}

bool ZoneMonitor::IsActive() const
{
    std::lock_guard<std::mutex> hold(stateLock_);
    return active_;
}

void ZoneMonitor::HandleAsyncData(const CVAsyncData* data)
{
    WaitForRemovals();
    std::lock_guard<std::recursive_mutex> hold(deliveryLock_);
    if (delivering_) return;  // never re-entered by a callback
    delivering_ = true;
    // Entries added by a callback start with the next record.
    const size_t count = delivery_.size();
    for (size_t i = 0; i < count && i < delivery_.size(); ++i) {
        IAsyncUpdateHandler* entry = delivery_[i];
        if (!entry) continue;
        try {
            entry->HandleAsyncData(data);
        } catch (...) {
            // A direct handler looks after its own failures; it stays.
        }
    }
    delivering_ = false;
    Compact();
}

void ZoneMonitor::Compact()
{
    delivery_.erase(std::remove(delivery_.begin(), delivery_.end(), nullptr), delivery_.end());
    retired_.clear();
}

size_t ZoneMonitor::DeliveryCount() const
{
    std::lock_guard<std::recursive_mutex> hold(deliveryLock_);
    return size_t(std::count_if(delivery_.begin(), delivery_.end(), [](auto* e) { return e != nullptr; }));
}

const AsyncUpdateHandlerWrapper* ZoneMonitor::FindDataWrapper(CVDataCallback callback) const
{
    std::lock_guard<std::recursive_mutex> hold(deliveryLock_);
    for (const auto& w : wrappers_)
        if (w.GetDataCallback() == callback) return &w;
    return nullptr;
}

const AsyncUpdateHandlerWrapper* ZoneMonitor::FindStatusWrapper(CVStatusCallback callback) const
{
    std::lock_guard<std::recursive_mutex> hold(deliveryLock_);
    for (const auto& w : wrappers_)
        if (w.GetStatusCallback() == callback) return &w;
    return nullptr;
}

} // namespace ky
