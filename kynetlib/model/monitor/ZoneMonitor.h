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
// TxWorker. No lock of the monitor is held while a callback runs: the
// registrations are a copy-on-write DeliveryList, so registering or removing
// never waits for a delivery, and a callback may call the library, register
// or remove (its own monitor's registrations included) while another thread
// does the same. A removal takes effect at once (no call of the removed
// callback starts afterwards, also not later in the record being
// delivered) and then waits for a call of it in progress as DeliveryList
// says (after the library lock is released; never on a delivering thread).
// A callback must not destroy its own monitor (the zone registry refuses
// that). stateLock_ guards the active flag and is held across the socket
// manager's interceptor calls (never taken during a delivery).
#include "model/monitor/AsyncCallbacks.h"
#include "model/monitor/AsyncUpdateHandlerWrapper.h"
#include "model/monitor/DeliveryList.h"
#include "model/monitor/IAsyncUpdateHandler.h"
#include "model/monitor/NetworkTrafficTranslator.h"
#include "stack/core/PktInterceptor.h"

#include <cstdint>
#include <memory>
#include <mutex>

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
    // Must not run on the monitor's own delivery thread.
    ~ZoneMonitor() override;

    uint32_t GetAddress() const { return address_; }

    // Null callbacks and handlers are ignored. Adding a callback that is
    // already there enables it again instead of adding it twice.
    void AddDataCallback(CVDataCallback callback);
    void AddStatusCallback(CVStatusCallback callback);
    void AddHandler(IAsyncUpdateHandler* handler);
    // The first registration of it goes; unknown ones change nothing. See
    // above for the wait.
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
    // True on the thread that is delivering a record of this monitor (its
    // callbacks run there).
    bool DeliversOnCurrentThread() const { return delivery_.DeliversOnCurrentThread(); }
    // The wrapper of a callback, or null (for tests and the registry).
    const AsyncUpdateHandlerWrapper* FindDataWrapper(CVDataCallback callback) const;
    const AsyncUpdateHandlerWrapper* FindStatusWrapper(CVStatusCallback callback) const;
    const NetworkTrafficTranslator& Translator() const { return *translator_; }

private:
    KynetSocketManager& Manager() const;
    template <typename Callback>
    void AddCallback(Callback callback);
    template <typename Match>
    const AsyncUpdateHandlerWrapper* FindWrapper(Match match) const;

    const uint32_t address_;
    KynetSocketManager* const manager_;

    std::mutex registrationLock_;  // makes find-then-add one step; never held during a delivery
    DeliveryList delivery_;        // wrappers (owned) and direct handlers, in registration order

    mutable std::mutex stateLock_;
    PktInterceptor interceptor_;
    bool active_ = false;

    std::unique_ptr<NetworkTrafficTranslator> translator_;  // built last, after the lists
};

} // namespace ky
