#pragma once
// Carries the library's notification records to one Java monitor
// (com.corvane.network.monitors.CVMonitor): each record is cloned into a
// queue and handed to Java on the bridge's own worker thread, which is
// attached to the VM as a daemon thread named "user" (so the JVM can always
// exit while a bridge is alive), turns the record into an update object and
// calls the monitor's handler for its kind.
//
// Threads and locks:
// - HandleAsyncData: any thread (the library's delivery threads); takes the
//   queue lock only to append, never calls into Java, never blocks on the
//   worker and never throws. The queue is bounded (kQueueLimit records):
//   when it is full the NEW record is dropped (counted in Dropped()), so
//   what the monitor receives is always an unbroken prefix of what arrived.
//   So that a client can know it lost updates, the debug trace file gets a
//   notice with the monitor's id when the count first rises (from that
//   thread, after the queue lock is released) and one with the total when
//   the bridge stops (DiagnosticLogs::WriteDebugNotice).
// - The worker holds the queue lock only while it takes one record; every
//   Java call runs outside it. Records reach the monitor in arrival order.
//   A Java exception thrown by a handler is cleared after the call; the
//   worker goes on with the next record.
// - Destruction (any thread but the worker, normally the Java thread that
//   removes the monitor): sets the stop flag, so that no handler call starts
//   afterwards, and waits, without a time-out, for a handler call in
//   progress to return; then wakes the worker and waits up to
//   kStopTimeoutMs for it to detach and end (a worker that is not in a
//   handler ends at once; it is never killed, one that does not end in time
//   finishes by itself and touches only state it shares with the bridge).
//   Records still queued are freed undelivered. The monitor's global
//   reference is released by the worker when it ends (or by the destructor
//   when the worker never attached). Must not be called with a lock that a
//   Java handler may need (the handler may call the library), nor by a
//   handler of this bridge (IsOwnWorker): callers refuse that.
#include "model/monitor/IAsyncUpdateHandler.h"
#include "stack/core/WorkerThread.h"

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class JPIAsyncUpdateBridge : public ky::IAsyncUpdateHandler {
public:
    static constexpr size_t kQueueLimit = 1024;
    static constexpr uint32_t kStopTimeoutMs = 1000;

    // Takes over monitor, a global reference to a CVMonitor object made with
    // NewGlobalRef, and starts the worker. monitorID: the monitor's id, for
    // the notices. Throws std::runtime_error when the worker cannot be
    // started (the reference is then released).
    JPIAsyncUpdateBridge(JavaVM* vm, jobject monitor, int32_t monitorID = -1);
    ~JPIAsyncUpdateBridge() override;
    JPIAsyncUpdateBridge(const JPIAsyncUpdateBridge&) = delete;
    JPIAsyncUpdateBridge& operator=(const JPIAsyncUpdateBridge&) = delete;

    // Queues a clone of the record (null: ignored, nobody woken).
    void HandleAsyncData(const CVAsyncData* data) override;

    // Records refused because the queue was full.
    uint64_t Dropped() const;

    // True on this bridge's worker thread, that is, inside its handlers.
    bool IsOwnWorker() const;

    // The queue, the flags and the monitor, shared with the worker.
    struct Core;

private:
    std::shared_ptr<Core> core_;
    ky::WorkerThread::ThreadHandle thread_ = nullptr;
};
