/*
 * Passes the records decoded from one address's traffic to the registered callbacks and handlers.
 * Activate gives the interceptor to the socket manager; its handler is the translator, which calls
 * back into HandleAsyncData, and that walks delivery_. A callback sits in the list inside a
 * wrapper the list owns, a handler sits there directly, and a null wrapper is what tells the two
 * apart. Teardown cuts this path from its source onwards.
 */
#include "model/monitor/ZoneMonitor.h"

#include "stack/core/KynetSocketManager.h"

#include <type_traits>

namespace ky {

ZoneMonitor::ZoneMonitor(uint32_t address, KynetSocketManager* manager)
    : address_(address), manager_(manager)
{
    interceptor_.points = kInterceptionPoints;
    // The translator must exist before its address goes into the interceptor; the socket manager
    // learns of neither until Activate.
    translator_ = std::make_unique<NetworkTrafficTranslator>(this);
    interceptor_.handler = translator_.get();
}

ZoneMonitor::ZoneMonitor(uint32_t address, CVDataCallback callback, KynetSocketManager* manager)
    : ZoneMonitor(address, manager)
{
    // The delegated constructor has finished by now, so if this throws, the destructor still runs
    // and takes the translator down in order.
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
    for (const DeliveryList::EntryPtr& entry : *other.delivery_.Snapshot()) {
        // Goes to the list directly, not through AddCallback, which would build a fresh, enabled
        // wrapper and lose a disabled flag. Handlers are shared by pointer, not cloned.
        if (entry->wrapper != nullptr)
            delivery_.AddOwned(std::make_unique<AsyncUpdateHandlerWrapper>(*entry->wrapper));
        else
            delivery_.Add(entry->handler.get());
    }
}

ZoneMonitor::~ZoneMonitor()
{
    // The order matters: the interceptor goes first because it points at the translator, then the
    // sink is detached so that no delivery can still be walking the list when it is cleared.
    try {
        Deactivate();
    } catch (...) {
        // Taking an interceptor off only erases it from a list; a destructor
        // must not throw in any case.
    }
    translator_->DetachSink();  // waits for the delivery in progress
    delivery_.Clear();
    translator_.reset();
}

KynetSocketManager& ZoneMonitor::Manager() const
{
    return manager_ ? *manager_ : KynetSocketManager::Instance(kLibraryAddress);
}

template <typename Callback>
void ZoneMonitor::AddCallback(Callback callback)
{
    if (!callback) return;
    std::lock_guard<std::mutex> hold(registrationLock_);
    const auto same = [callback](const DeliveryList::Entry& e) {
        if (e.wrapper == nullptr) return false;
        if constexpr (std::is_same_v<Callback, CVDataCallback>)
            return e.wrapper->GetDataCallback() == callback;
        else
            return e.wrapper->GetStatusCallback() == callback;
    };
    // Search and insertion share one hold of the lock; otherwise two threads adding the same
    // callback could both miss it and list it twice. A callback found here keeps its place in the
    // order.
    if (DeliveryList::EntryPtr existing = delivery_.Find(same)) {
        existing->wrapper->Enable();
        return;
    }
    delivery_.AddOwned(std::make_unique<AsyncUpdateHandlerWrapper>(callback));
}

void ZoneMonitor::AddDataCallback(CVDataCallback callback) { AddCallback(callback); }

void ZoneMonitor::AddStatusCallback(CVStatusCallback callback) { AddCallback(callback); }

void ZoneMonitor::AddHandler(IAsyncUpdateHandler* handler)
{
    if (!handler) return;
    std::lock_guard<std::mutex> hold(registrationLock_);
    delivery_.Add(handler);
}

void ZoneMonitor::RemoveDataCallback(CVDataCallback callback)
{
    if (!callback) return;
    // Runs without registrationLock_: the removal may wait for a running callback, and that
    // callback may itself be registering, which needs the lock.
    delivery_.RemoveIf([callback](const DeliveryList::Entry& e) {
        return e.wrapper != nullptr && e.wrapper->GetDataCallback() == callback;
    });
}

void ZoneMonitor::RemoveStatusCallback(CVStatusCallback callback)
{
    if (!callback) return;
    delivery_.RemoveIf([callback](const DeliveryList::Entry& e) {
        return e.wrapper != nullptr && e.wrapper->GetStatusCallback() == callback;
    });
}

void ZoneMonitor::RemoveHandler(IAsyncUpdateHandler* handler)
{
    if (!handler) return;
    delivery_.RemoveIf([handler](const DeliveryList::Entry& e) {
        return e.wrapper == nullptr && e.handler.get() == handler;
    });
}

void ZoneMonitor::Activate()
{
    std::lock_guard<std::mutex> hold(stateLock_);
    if (active_) return;
    if (address_ == kAllTraffic)
        Manager().AddInterceptor(&interceptor_);
    else
        Manager().AddSocketInterceptor(&interceptor_, address_);
    // Set only after the manager call returns, so a throw leaves the monitor inactive and Activate
    // can be tried again.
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
    // Catching per entry lets the entries behind a throwing handler still get the record.
    delivery_.Deliver([data](IAsyncUpdateHandler& entry) {
        try {
            entry.HandleAsyncData(data);
        } catch (...) {
            // A direct handler looks after its own failures; it stays.
        }
        return true;
    });
}

size_t ZoneMonitor::DeliveryCount() const { return delivery_.Size(); }

template <typename Match>
const AsyncUpdateHandlerWrapper* ZoneMonitor::FindWrapper(Match match) const
{
    DeliveryList::EntryPtr entry =
        delivery_.Find([&](const DeliveryList::Entry& e) { return e.wrapper != nullptr && match(*e.wrapper); });
    // The pointer carries no ownership: the wrapper belongs to its registration in the list.
    return entry ? entry->wrapper : nullptr;
}

const AsyncUpdateHandlerWrapper* ZoneMonitor::FindDataWrapper(CVDataCallback callback) const
{
    return FindWrapper([callback](const AsyncUpdateHandlerWrapper& w) { return w.GetDataCallback() == callback; });
}

const AsyncUpdateHandlerWrapper* ZoneMonitor::FindStatusWrapper(CVStatusCallback callback) const
{
    return FindWrapper([callback](const AsyncUpdateHandlerWrapper& w) { return w.GetStatusCallback() == callback; });
}

} // namespace ky
