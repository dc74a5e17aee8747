#pragma once
// Watches the traffic of one protocol address for a zone and delivers every
// record its translator decodes to the callbacks and handlers registered for
// that address, in registration order. Address 0xFFFFFF watches all traffic
// (an interceptor on the router); any other address, a node or a group
// address (0x80000000 | VM), watches the socket of that address. Points
// watched: a received packet and a transmitted packet, each as it enters
// the link (mask 5).
//
// Threads: registrations, removals, Activate and Deactivate run on client
// threads (through the zone registry); delivery runs on the translator's
// TxWorker. Lock: deliveryLock_ is held during each delivery and during
// every registration and removal, so a removal waits for the delivery in
// progress and a removed callback is never called after the removal returns.
// A removal that is waiting goes before the next record: once a removal has
// begun, only the delivery already in progress may still call the callback.
// A callback may add or remove registrations of its own monitor (the change
// takes effect from the next record; a removed callback is not called again
// for the current one). A callback must not wait for a thread that is
// registering on the same monitor, and must not destroy its own monitor.
// stateLock_ guards the active flag and is held across the socket manager's
// interceptor calls (never taken during a delivery).
#include "model/monitor/AsyncCallbacks.h"
#include "model/monitor/AsyncUpdateHandlerWrapper.h"
#include "model/monitor/IAsyncUpdateHandler.h"
#include "model/monitor/NetworkTrafficTranslator.h"
#include "stack/core/PktInterceptor.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace ky {

class KynetSocketManager;

class ZoneMonitor : public IAsyncUpdateHandler {
public:
    static constexpr uint32_t kAllTraffic = 0xFFFFFF;
    static constexpr uint32_t kLibraryAddress = 0x00FFDFFA;
    static constexpr uint32_t kInterceptionPoints = PktInterceptor::RxBefore | PktInterceptor::TxBefore;

    // Each builds the members (the translator's workers start at once),
    // inactive, then registers what it is given. manager null: the process's
    // socket manager (KynetSocketManager::Instance for the library address).
    // Throws std::runtime_error when the workers cannot start.
    ZoneMonitor(uint32_t address, CVDataCallback callback, KynetSocketManager* manager = nullptr);
    ZoneMonitor(uint32_t address, CVStatusCallback callback, KynetSocketManager* manager = nullptr);
    ZoneMonitor(uint32_t address, IAsyncUpdateHandler* handler, KynetSocketManager* manager = nullptr);
    // Nothing registered yet (for a registry that adds the first registration
    // itself).
    explicit ZoneMonitor(uint32_t address, KynetSocketManager* manager = nullptr);
    // Same address and manager; its own translator and interceptor
    // (inactive); copies of every wrapper (kind, callback, disabled flag) and
    // the same directly registered handlers, in the same delivery order.
    ZoneMonitor(const ZoneMonitor& other);
    ZoneMonitor& operator=(const ZoneMonitor&) = delete;
    // Deactivates, waits for a delivery in progress, stops the translator.
    ~ZoneMonitor() override;

    uint32_t GetAddress() const { return address_; }

    // Null callbacks and handlers are ignored. Adding a callback that is
    // already there enables it again instead of adding it twice.
    void AddDataCallback(CVDataCallback callback);
    void AddStatusCallback(CVStatusCallback callback);
    void AddHandler(IAsyncUpdateHandler* handler);
    // The first registration of it goes; unknown ones change nothing.
    void RemoveDataCallback(CVDataCallback callback);
    void RemoveStatusCallback(CVStatusCallback callback);
    void RemoveHandler(IAsyncUpdateHandler* handler);

    // Register or unregister the interceptor; twice in a row acts once. May
    // throw what the socket manager throws (the state is then unchanged).
    void Activate();
    void Deactivate();
    bool IsActive() const;

    // Called by the translator only: every delivery-list entry in order.
    void HandleAsyncData(const CVAsyncData* data) override;

    // Registrations in the delivery list (wrappers and direct handlers).
    size_t DeliveryCount() const;
    // The wrapper of a callback, or null (for tests and the registry).
    const AsyncUpdateHandlerWrapper* FindDataWrapper(CVDataCallback callback) const;
    const AsyncUpdateHandlerWrapper* FindStatusWrapper(CVStatusCallback callback) const;
    const NetworkTrafficTranslator& Translator() const { return *translator_; }

private:
    using Wrappers = std::list<AsyncUpdateHandlerWrapper>;

    KynetSocketManager& Manager() const;
    template <typename Match>
    void RemoveWrapper(Match match);
    // Keeps the next delivery waiting while a removal is under way.
    class RemovalTurn;
    void WaitForRemovals();
    void Compact();  // deliveryLock_ held

    const uint32_t address_;
    KynetSocketManager* const manager_;

    mutable std::recursive_mutex deliveryLock_;
    Wrappers wrappers_;                          // stable addresses
    Wrappers retired_;                           // removed during a delivery, freed after it
    std::vector<IAsyncUpdateHandler*> delivery_; // null: removed during the current delivery
    bool delivering_ = false;

    std::mutex turnLock_;
    std::condition_variable removalsDone_;
    int removers_ = 0;

    mutable std::mutex stateLock_;
    PktInterceptor interceptor_;
    bool active_ = false;

    std::unique_ptr<NetworkTrafficTranslator> translator_;  // built last, after the lists
};

} // namespace ky
