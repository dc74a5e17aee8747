#pragma once
// The process-wide dispatch centre: decouples the threads that receive and
// interpret traffic from the client callbacks. Whatever it is handed is
// copied into a queue (compact copies: RecordBacklog gives their cost);
// its own worker thread hands every queued record, in order, to each
// registered handler (in address order). The queue has no
// bound; a record that cannot be queued (memory ran out) is counted, and the
// handlers get a LostUpdatesWarning with the number lost in its place
// (RecordBacklog).
//
// Threads and locks:
// - HandleAsyncData: any thread (the traffic translators' workers); takes the
//   queue lock only to append. Ignores records while no handler is
//   registered. Never throws.
// - RegisterHandler / UnregisterHandler: any thread, also from inside a
//   handler. The handlers are a copy-on-write DeliveryList: no lock is held
//   while a handler runs, registering never waits for the worker, and an
//   unregistered handler is not called again from the moment it is taken
//   out (also not later in the record being delivered); the unregistration
//   then waits for a call of it in progress as DeliveryList says (after the
//   library lock is released when the caller holds it; not on the worker).
//   A handler registered as owned lives until its last call has returned.
// - A handler that throws ends the delivery of that record: the handlers
//   after it (in address order) do not receive it. It stays registered and
//   receives the next record like every other handler. (Client callbacks
//   come wrapped: their wrappers never throw and disable a failing callback
//   themselves.)
// - The worker wakes at least every 100 ms. Destruction sets the stop flag,
//   wakes the worker and waits for it up to 1000 ms; a worker still inside a
//   handler after that is left to finish by itself (never killed) and
//   touches nothing of the destroyed centre but the state it shares.
//   Records still queued are released undelivered.
// - Instance / DestroyInstance: from the thread that manages zones; the
//   instance pointer has no lock.
#include "kynetlib/model/monitor/IAsyncUpdateHandler.h"
#include "stack/core/WorkerThread.h"

#include <cstdint>
#include <memory>

namespace ky {

class LSMDispatchCenter : public IAsyncUpdateHandler {
public:
    static constexpr uint32_t kStopTimeoutMs = 1000;
    static constexpr uint32_t kWakeIntervalMs = 100;

    static LSMDispatchCenter* Instance();
    static void DestroyInstance();

    // Starts the worker; throws std::runtime_error when it cannot.
    LSMDispatchCenter();
    ~LSMDispatchCenter() override;
    LSMDispatchCenter(const LSMDispatchCenter&) = delete;
    LSMDispatchCenter& operator=(const LSMDispatchCenter&) = delete;

    // Adds the handler (once). The caller keeps a plain handler alive until
    // its unregistration has returned; an owned one is shared with the worker.
    void RegisterHandler(IAsyncUpdateHandler* handler);
    void RegisterHandler(std::shared_ptr<IAsyncUpdateHandler> handler);
    void UnregisterHandler(IAsyncUpdateHandler* handler);
    // True on the worker while it hands a record to the handlers.
    bool DeliversOnCurrentThread() const;
    // Queues a copy; the caller keeps its record.
    void HandleAsyncData(const CVAsyncData* data) override;

    // The queue, the handlers and their locks, shared with the worker.
    struct Core;

private:
    static uint32_t TxWorker(const std::shared_ptr<Core>& core);

    std::shared_ptr<Core> core_;
    WorkerThread::ThreadHandle thread_ = nullptr;
};

} // namespace ky
