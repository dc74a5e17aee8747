#pragma once
// The process-wide dispatch centre: decouples the threads that receive and
// interpret traffic from the client callbacks. Whatever it is handed is
// cloned into a queue; its own worker thread hands every queued record, in
// order, to each registered handler (in address order).
//
// Threads and locks:
// - HandleAsyncData: any thread (the traffic translators' workers); takes the
//   queue lock only to append. Ignores records while no handler is
//   registered. Never throws.
// - RegisterHandler / UnregisterHandler: any thread; they take the handler
//   lock, which the worker holds for the whole delivery of one record, so
//   they wait until that delivery ends, and a handler is never called after
//   UnregisterHandler returns. A handler must not (un)register from inside
//   its own HandleAsyncData.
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

    // Adds the handler (once).
    void RegisterHandler(IAsyncUpdateHandler* handler);
    void UnregisterHandler(IAsyncUpdateHandler* handler);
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
