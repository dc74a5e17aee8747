#pragma once
// The handlers one thread delivers notification records to (a zone monitor's
// callbacks, the dispatch centre's handlers), kept so that no lock is held
// while a handler runs:
// - the list is copy-on-write: a delivery walks the list as it stood when the
//   record's delivery began, and a registration or removal only swaps in a
//   new list under a short lock, so it never waits for a delivery;
// - an entry taken out is marked removed first, so no call of it starts
//   afterwards (also not later in the record being delivered); a removal then
//   waits for the one call of that entry that may be in progress;
// - an entry owns its handler when it was added as owned (the wrappers of
//   client callbacks): a delivery in progress keeps it alive after removal.
//
// Where a removal waits (RemovalWait::Wait):
// - not at all on a thread that is itself delivering (any list): a callback
//   may remove itself or others; it cannot wait for itself, and waiting for
//   another delivery thread could close a circle of callbacks;
// - at the end of the outermost DeferredWaits scope of the calling thread
//   when one is open (the library opens one for as long as a thread holds
//   the library lock, so that the wait is made after the lock is released:
//   the callback waited for may itself be waiting for that lock);
// - else at once.
#include "model/monitor/IAsyncUpdateHandler.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ky {

class AsyncUpdateHandlerWrapper;

class DeliveryList {
public:
    struct Entry {
        std::shared_ptr<IAsyncUpdateHandler> handler;  // owning, or not (empty control block)
        AsyncUpdateHandlerWrapper* wrapper = nullptr;  // the handler, when it wraps a client callback
        bool removed = false;                          // guarded by the gate's lock
    };
    using EntryPtr = std::shared_ptr<Entry>;

    class Gate;

    // What a removal leaves to wait for: the end of a call of the removed
    // entry that was in progress when it was removed.
    class RemovalWait {
    public:
        RemovalWait() = default;
        // Returns at once on a delivering thread (see above).
        void Wait() const;

    private:
        friend class DeliveryList;
        std::shared_ptr<Gate> gate_;
        EntryPtr entry_;
    };

    // While one is open on a thread, the removals that thread makes wait when
    // the outermost one closes instead of at once. Nestable.
    class DeferredWaits {
    public:
        DeferredWaits();
        ~DeferredWaits();
        DeferredWaits(const DeferredWaits&) = delete;
        DeferredWaits& operator=(const DeferredWaits&) = delete;
        // The same as a scope, for a lock that opens and closes it.
        static void Open();
        static void Close();
        static bool IsOpen();
    };

    // byAddress: entries are kept in the order of their handlers' addresses
    // instead of the order of registration.
    explicit DeliveryList(bool byAddress = false);
    ~DeliveryList();
    DeliveryList(const DeliveryList&) = delete;
    DeliveryList& operator=(const DeliveryList&) = delete;

    // Owned: a wrapper of a client callback. False (nothing added) when the
    // list holds the same handler already.
    bool AddOwned(std::unique_ptr<AsyncUpdateHandlerWrapper> wrapper);
    bool AddOwned(std::shared_ptr<IAsyncUpdateHandler> handler);
    // Not owned: the caller keeps the handler alive until its removal has
    // returned (waited).
    bool Add(IAsyncUpdateHandler* handler);

    // The first entry for which match(const Entry&) is true, or null.
    template <typename Match>
    EntryPtr Find(Match match) const
    {
        for (const EntryPtr& e : *Snapshot())
            if (match(*e)) return e;
        return nullptr;
    }
    // Takes the first matching entry out (see above for the wait). False when
    // none matched.
    template <typename Match>
    bool RemoveIf(Match match)
    {
        EntryPtr entry;
        {
            std::lock_guard<std::mutex> hold(listLock_);
            auto next = std::make_shared<List>(*list_);
            for (auto it = next->begin(); it != next->end(); ++it) {
                if (match(**it)) {
                    entry = *it;
                    next->erase(it);
                    break;
                }
            }
            if (!entry) return false;
            list_ = std::move(next);
        }
        Retire(entry);
        return true;
    }
    bool Remove(const IAsyncUpdateHandler* handler);
    // Takes every entry out without waiting (the owner waits for its
    // deliverer otherwise, e.g. by stopping it).
    void Clear();

    // The entries as they stand now, in delivery order.
    using List = std::vector<EntryPtr>;
    std::shared_ptr<const List> Snapshot() const;
    size_t Size() const;

    // Delivers one record: call(IAsyncUpdateHandler&) for every entry of the
    // list as it stands now, skipping those removed meanwhile; a call that
    // returns false ends the record's delivery there. One thread at a time.
    template <typename Call>
    void Deliver(Call call)
    {
        const std::shared_ptr<const List> list = Snapshot();
        DeliveryScope scope(*this);
        for (const EntryPtr& e : *list) {
            if (!scope.Enter(e)) continue;
            bool more = true;
            try {
                more = call(*e->handler);
            } catch (...) {
                scope.Leave();
                throw;
            }
            scope.Leave();
            if (!more) break;
        }
    }

    // True on the thread that is inside this list's Deliver.
    bool DeliversOnCurrentThread() const;
    // True when the calling thread is inside any list's Deliver.
    static bool InDelivery();

private:
    class DeliveryScope {
    public:
        explicit DeliveryScope(DeliveryList& list);
        ~DeliveryScope();
        DeliveryScope(const DeliveryScope&) = delete;
        DeliveryScope& operator=(const DeliveryScope&) = delete;
        // False when the entry was removed (it is then not called).
        bool Enter(const EntryPtr& entry);
        void Leave();

    private:
        std::shared_ptr<Gate> gate_;  // kept: the list may go while its last call returns
    };

    bool Insert(EntryPtr entry);
    void Retire(const EntryPtr& entry);

    const bool byAddress_;
    mutable std::mutex listLock_;  // guards list_ (the pointer), never held during a call
    std::shared_ptr<const List> list_;
    std::shared_ptr<Gate> gate_;
};

} // namespace ky
