/*
 * Hands records from the receiving threads to the handlers through one queue and one worker.
 * HandleAsyncData appends a copy and signals; TxWorker wakes, empties the queue and passes each
 * record to Deliver, which calls the handlers in turn. Both sides reach the queue, the semaphore,
 * the handler list and the stop flag through Core, which they hold by shared pointer. Shutdown
 * sets the flag, then signals, then waits a limited time for the worker.
 */
#include "LSMDispatchCenter.h"

#include "kynetlib/model/monitor/DeliveryList.h"
#include "kynetlib/model/monitor/RecordBacklog.h"
#include "stack/core/KySemaphore.h"
#include "stack/core/WorkerThread.h"
#include "stack/diag/DiagnosticLogs.h"

#include <atomic>
#include <stdexcept>

namespace ky {

// Everything the worker uses, shared with it, so that a worker left running
// after a stop time-out never touches freed memory.
struct LSMDispatchCenter::Core {
    RecordBacklog queue{"LSMDispatchCenter"};  // copies, with the updates lost between them
    KySemaphore wakeUp;
    DeliveryList handlers{true};  // in address order
    std::atomic<uint8_t> stopping{0};
};

namespace {
LSMDispatchCenter* g_instance = nullptr;
}

LSMDispatchCenter* LSMDispatchCenter::Instance()
{
    // If the constructor throws, the pointer stays null and the next call tries again.
    if (g_instance == nullptr)
        g_instance = new LSMDispatchCenter;
    return g_instance;
}

void LSMDispatchCenter::DestroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

LSMDispatchCenter::LSMDispatchCenter() : core_(std::make_shared<Core>())
{
    // The lambda captures this copy and not the object itself, so the worker holds its own share
    // of Core and can outlive the centre.
    std::shared_ptr<Core> core = core_;
    thread_ = WorkerThread::Instance().Start([core] { return TxWorker(core); }, 0, "LSMDispatchCenter::TxWorker");
    // Without its worker the centre would only pile records up.
    if (thread_ == nullptr)
        throw std::runtime_error("Unable to start the dispatch centre's worker thread");
}

LSMDispatchCenter::~LSMDispatchCenter()
{
    // Set before the signal: a worker woken first could find the flag clear and go back to
    // waiting.
    core_->stopping = 1;
    Ky_Debug(2, "LSMDispatchCenter stopping Tx thread\n");
    try {
        core_->wakeUp.signal();
    } catch (...) {
        // The worker still sees the flag within its 100 ms wait.
    }
    if (!WorkerThread::Instance().Stop(thread_, kStopTimeoutMs))
        Ky_Debug(1, "LSMDispatchCenter: its worker did not end within %u ms; left to finish by itself\n",
                 kStopTimeoutMs);
}

void LSMDispatchCenter::RegisterHandler(IAsyncUpdateHandler* handler)
{
    core_->handlers.Add(handler);
}

void LSMDispatchCenter::RegisterHandler(std::shared_ptr<IAsyncUpdateHandler> handler)
{
    core_->handlers.AddOwned(std::move(handler));
}

void LSMDispatchCenter::UnregisterHandler(IAsyncUpdateHandler* handler)
{
    core_->handlers.Remove(handler);
}

bool LSMDispatchCenter::DeliversOnCurrentThread() const { return core_->handlers.DeliversOnCurrentThread(); }

void LSMDispatchCenter::HandleAsyncData(const CVAsyncData* data)
{
    // With no handler the record is dropped before it is copied, so a handler registered later
    // does not receive it.
    if (data == nullptr || core_->handlers.Size() == 0)
        return;
    core_->queue.PushCopy(*data);
    try {
        core_->wakeUp.signal();
    } catch (...) {
        // Nothing leaves towards the receiving thread; the worker looks
        // within its wake interval.
    }
}

namespace {

void Deliver(LSMDispatchCenter::Core& core, const CVAsyncData* data)
{
    core.handlers.Deliver([data](IAsyncUpdateHandler& handler) {
        try {
            handler.HandleAsyncData(data);
            return true;
        } catch (...) {
            Ky_Debug(2, "!!Exception caught in LSMDispatchCenter::TxWorker, following call to "
                        "(*it)->HandleAsyncData()\n");
            return false;  // the record goes no further
        }
    });
}

} // namespace

uint32_t LSMDispatchCenter::TxWorker(const std::shared_ptr<Core>& core)
{
    uint32_t exitCode = 0;
    Ky_Debug(4, "Dispatch Center TxWorker started\n");
    try {
        while (core->stopping == 0) {
            try {
                core->wakeUp.timedwait(kWakeIntervalMs);
                if (core->stopping != 0)
                    break;
                // One wake-up can stand for several records, so the queue is drained until
                // DeliverNext returns false. The flag is read again between records, so a stop
                // waits for the handler calls of one record at most.
                while (core->stopping == 0 &&
                       core->queue.DeliverNext([&core](const CVAsyncData* data) { Deliver(*core, data); })) {
                }
            } catch (...) {
                Ky_Debug(1, "*** Caught unexpected exception in LSMDispatchCenter::TxWorker() { location 1 }!!\n");
                // The loop goes on after this; the code records that some pass failed and is
                // returned even when the worker later stops normally.
                exitCode = 1;
            }
        }
    } catch (...) {
        Ky_Debug(1, "*** Caught unexpected exception in LSMDispatchCenter::TxWorker() { location 2 }!!\n");
        exitCode = 2;
    }
    Ky_Debug(2, "Dispatch Center TxWorker exiting\n");
    return exitCode;
}

} // namespace ky
