/*
 * Keeps the current list as an immutable vector behind listLock_, while the gate's lock guards the
 * removed flags and the entry now being called. A delivery walks its snapshot and brackets each
 * handler call with Enter and Leave. A removal swaps in a list without the entry, marks it removed
 * and, if that entry is being called, waits on the gate until Leave. Counters kept per thread
 * decide whether this wait is made at once, put off or skipped.
 */
#include "model/monitor/DeliveryList.h"

#include "model/monitor/AsyncUpdateHandlerWrapper.h"

#include <algorithm>
#include <functional>

namespace ky {

// Shared by the list, its delivery scopes and pending waits, so each of them can still lock it
// after the list is destroyed.
class DeliveryList::Gate {
public:
    std::mutex lock;
    std::condition_variable idle;
    const Entry* calling = nullptr;  // the entry whose call is in progress
    std::thread::id deliverer;       // the thread inside Deliver, if any
};

namespace {

thread_local int t_deliveries = 0;   // Deliver calls the thread is inside
thread_local int t_deferDepth = 0;   // DeferredWaits scopes open on the thread
thread_local std::vector<DeliveryList::RemovalWait> t_deferred;

} // namespace

// ---- waits

void DeliveryList::RemovalWait::Wait() const
{
    if (!gate_ || !entry_ || InDelivery()) return;
    std::unique_lock<std::mutex> hold(gate_->lock);
    // Holding entry_ keeps its address from being reused by a new entry, so comparing pointers is
    // enough. A removed entry is not entered again, so the condition stays true once its call has
    // ended.
    gate_->idle.wait(hold, [this] { return gate_->calling != entry_.get(); });
}

DeliveryList::DeferredWaits::DeferredWaits() { Open(); }
DeliveryList::DeferredWaits::~DeferredWaits() { Close(); }

void DeliveryList::DeferredWaits::Open() { ++t_deferDepth; }

void DeliveryList::DeferredWaits::Close()
{
    // With two scopes open the inner close only lowers the depth from 2 to 1; the outer one
    // reaches 0 and makes the waits. A close without an open does nothing.
    if (t_deferDepth == 0 || --t_deferDepth > 0) return;
    std::vector<RemovalWait> waits;
    waits.swap(t_deferred);
    for (const RemovalWait& wait : waits) {
        try {
            wait.Wait();
        } catch (...) {
            // A failed wait only loses the guarantee for that one call.
        }
    }
}

bool DeliveryList::DeferredWaits::IsOpen() { return t_deferDepth > 0; }

// ---- the list

DeliveryList::DeliveryList(bool byAddress)
    : byAddress_(byAddress), list_(std::make_shared<const List>()), gate_(std::make_shared<Gate>())
{
}

DeliveryList::~DeliveryList() = default;

bool DeliveryList::Insert(EntryPtr entry)
{
    // The duplicate check and the swap share one lock, or two threads adding the same handler
    // could both pass the check.
    std::lock_guard<std::mutex> hold(listLock_);
    const IAsyncUpdateHandler* handler = entry->handler.get();
    for (const EntryPtr& e : *list_)
        if (e->handler.get() == handler) return false;
    auto next = std::make_shared<List>(*list_);
    auto at = next->end();
    if (byAddress_)
        at = std::find_if(next->begin(), next->end(), [handler](const EntryPtr& e) {
            // std::less orders unrelated pointers consistently, which the plain operator does not
            // promise. With handlers at 0x10 and 0x30, one at 0x20 goes in before 0x30.
            return std::less<const IAsyncUpdateHandler*>()(handler, e->handler.get());
        });
    next->insert(at, std::move(entry));
    list_ = std::move(next);
    return true;
}

bool DeliveryList::AddOwned(std::unique_ptr<AsyncUpdateHandlerWrapper> wrapper)
{
    if (!wrapper) return false;
    auto entry = std::make_shared<Entry>();
    // Must be read before the next line moves the pointer away.
    entry->wrapper = wrapper.get();
    entry->handler = std::shared_ptr<IAsyncUpdateHandler>(std::move(wrapper));
    return Insert(std::move(entry));
}

bool DeliveryList::AddOwned(std::shared_ptr<IAsyncUpdateHandler> handler)
{
    if (!handler) return false;
    auto entry = std::make_shared<Entry>();
    entry->handler = std::move(handler);
    return Insert(std::move(entry));
}

bool DeliveryList::Add(IAsyncUpdateHandler* handler)
{
    if (handler == nullptr) return false;
    auto entry = std::make_shared<Entry>();
    // Sharing an empty owner gives a pointer that get() returns but that never deletes the
    // handler.
    entry->handler = std::shared_ptr<IAsyncUpdateHandler>(std::shared_ptr<void>(), handler);  // not owned
    return Insert(std::move(entry));
}

bool DeliveryList::Remove(const IAsyncUpdateHandler* handler)
{
    if (handler == nullptr) return false;
    return RemoveIf([handler](const Entry& e) { return e.handler.get() == handler; });
}

void DeliveryList::Clear()
{
    // Declared before the gate lock so that it is released after it: handlers destroyed with the
    // old list run their destructors under neither lock.
    std::shared_ptr<const List> old;
    {
        std::lock_guard<std::mutex> hold(listLock_);
        old = std::move(list_);
        list_ = std::make_shared<const List>();
    }
    std::lock_guard<std::mutex> hold(gate_->lock);
    for (const EntryPtr& e : *old) e->removed = true;
}

void DeliveryList::Retire(const EntryPtr& entry)
{
    bool busy;
    {
        // Enter tests the flag under this same lock, so either it sees the removal and skips the
        // call, or the call is seen here as busy.
        std::lock_guard<std::mutex> hold(gate_->lock);
        entry->removed = true;
        busy = gate_->calling == entry.get();
    }
    // Not in a call now: none starts from here on.
    if (!busy || InDelivery()) return;
    RemovalWait wait;
    wait.gate_ = gate_;
    wait.entry_ = entry;
    if (DeferredWaits::IsOpen())
        t_deferred.push_back(std::move(wait));
    else
        wait.Wait();
}

std::shared_ptr<const DeliveryList::List> DeliveryList::Snapshot() const
{
    std::lock_guard<std::mutex> hold(listLock_);
    return list_;
}

size_t DeliveryList::Size() const { return Snapshot()->size(); }

bool DeliveryList::DeliversOnCurrentThread() const
{
    std::lock_guard<std::mutex> hold(gate_->lock);
    return gate_->deliverer == std::this_thread::get_id();
}

// A count rather than a flag, so that ending a nested delivery of another list still leaves the
// outer one recorded.
bool DeliveryList::InDelivery() { return t_deliveries > 0; }

// ---- one record's delivery

DeliveryList::DeliveryScope::DeliveryScope(DeliveryList& list) : gate_(list.gate_)
{
    {
        std::lock_guard<std::mutex> hold(gate_->lock);
        gate_->deliverer = std::this_thread::get_id();
    }
    ++t_deliveries;
}

DeliveryList::DeliveryScope::~DeliveryScope()
{
    --t_deliveries;
    std::lock_guard<std::mutex> hold(gate_->lock);
    gate_->deliverer = std::thread::id();
}

bool DeliveryList::DeliveryScope::Enter(const EntryPtr& entry)
{
    std::lock_guard<std::mutex> hold(gate_->lock);
    if (entry->removed) return false;
    gate_->calling = entry.get();
    return true;
}

void DeliveryList::DeliveryScope::Leave()
{
    {
        std::lock_guard<std::mutex> hold(gate_->lock);
        gate_->calling = nullptr;
    }
    // Waits for different entries share this condition, so all are woken and each checks its own
    // entry again.
    gate_->idle.notify_all();
}

} // namespace ky
