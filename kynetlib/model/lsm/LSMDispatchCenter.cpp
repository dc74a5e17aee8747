#include "LSMDispatchCenter.h"

#include "LSMAsyncRecord.h"

#include "AsyncRecordOps.h"
#include "kynetlib/model/monitor/DeliveryList.h"
#include "stack/core/CriticalSection.h"
#include "stack/core/KySemaphore.h"
#include "stack/core/WorkerThread.h"
#include "stack/diag/DiagnosticLogs.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace ky {

// Everything the worker uses, shared with it, so that a worker left running
// after a stop time-out never touches freed memory.
struct LSMDispatchCenter::Core {
    std::deque<CVAsyncData*> queue;
    CriticalSection queueLock;
    KySemaphore wakeUp;
    DeliveryList handlers{true};  // in address order
    std::atomic<uint8_t> stopping{0};

    ~Core()
    {
        for (CVAsyncData* data : queue)
            ReleaseAsyncData(data);
    }
};

namespace {
LSMDispatchCenter* g_instance = nullptr;
}

LSMDispatchCenter* LSMDispatchCenter::Instance()
{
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
    std::shared_ptr<Core> core = core_;
    thread_ = WorkerThread::Instance().Start([core] { return TxWorker(core); }, 0, "LSMDispatchCenter::TxWorker");
    // Without its worker the centre would only pile records up.
    if (thread_ == nullptr)
        throw std::runtime_error("Unable to start the dispatch centre's worker thread");
}

LSMDispatchCenter::~LSMDispatchCenter()
{
    core_->stopping = 1;
    Ky_Debug(2, "LSMDispatchCenter stopping Tx thread\n");
    try {
        core_->wakeUp.signal();
    } catch (...) {
        // The worker still sees the flag within its 100 ms wait.
    }
    WorkerThread::Instance().Stop(thread_, kStopTimeoutMs);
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
    try {
        if (data == nullptr || core_->handlers.Size() == 0)
            return;
        CVAsyncData* copy = CVAsyncDataClone(*data);
        if (copy == nullptr)
            return;
        {
            std::lock_guard<CriticalSection> guard(core_->queueLock);
            core_->queue.push_back(copy);
        }
        core_->wakeUp.signal();
    } catch (...) {
        // Nothing leaves towards the receiving thread.
    }
}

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
                size_t count;
                {
                    std::lock_guard<CriticalSection> guard(core->queueLock);
                    count = core->queue.size();
                }
                while (count > 0) {
                    CVAsyncData* data = nullptr;
                    {
                        std::lock_guard<CriticalSection> guard(core->queueLock);
                        if (!core->queue.empty()) {
                            data = core->queue.front();
                            core->queue.pop_front();
                        }
                        count = core->queue.size();
                    }
                    if (core->stopping != 0) {
                        ReleaseAsyncData(data);
                        break;
                    }
                    if (data == nullptr)
                        continue;
                    core->handlers.Deliver([data](IAsyncUpdateHandler& handler) {
                        try {
                            handler.HandleAsyncData(data);
                            return true;
                        } catch (...) {
                            Ky_Debug(2, "!!Exception caught in LSMDispatchCenter::TxWorker, following call to "
                                        "(*it)->HandleAsyncData()\n");
                            return false;  // the record goes no further
                        }
                    });
                    ReleaseAsyncData(data);
                }
            } catch (...) {
                Ky_Debug(1, "*** Caught unexpected exception in LSMDispatchCenter::TxWorker() { location 1 }!!\n");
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
