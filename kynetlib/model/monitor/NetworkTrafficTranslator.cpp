#include "model/monitor/NetworkTrafficTranslator.h"

#include "stack/core/CriticalSection.h"
#include "stack/core/KySemaphore.h"
#include "stack/core/PktBuffer.h"
#include "stack/diag/DiagnosticLogs.h"

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace ky {

struct NetworkTrafficTranslator::State {
    struct Packet {
        std::array<uint8_t, kPacketBufferSize> bytes;
        size_t length = 0;
    };

    explicit State(IAsyncUpdateHandler* s) : sink(s) {}

    AsyncRecordDecoder decoder;  // RxWorker only

    CriticalSection receiveLock;
    std::deque<Packet> receiveQueue;
    KySemaphore receiveSignal;

    CriticalSection transmitLock;
    std::deque<AsyncRecordPtr> transmitQueue;
    KySemaphore transmitSignal;

    // Held during every sink call; DetachSink takes it to wait for one.
    std::recursive_mutex sinkLock;
    IAsyncUpdateHandler* sink;

    std::atomic<bool> stop{false};
};

namespace {

using State = NetworkTrafficTranslator::State;

// The worker's own reference keeps the state alive while it runs.
struct WorkerArgument {
    std::shared_ptr<State> state;
};

void Deliver(State& s, const CVAsyncData* record)
{
    std::lock_guard<std::recursive_mutex> hold(s.sinkLock);
    if (!s.sink || s.stop.load()) return;
    try {
        s.sink->HandleAsyncData(record);
    } catch (...) {
        Ky_Debug(1, "*** Caught unexpected exception in NetworkTrafficTranslator::TxWorker()!!\n");
    }
}

uint32_t TxWorker(void* argument)
{
    std::unique_ptr<WorkerArgument> own(static_cast<WorkerArgument*>(argument));
    State& s = *own->state;
    Ky_Debug(4, "NetworkTrafficTranslator TxWorker started\n");
    while (!s.stop.load()) {
        try {
            s.transmitSignal.timedwait(NetworkTrafficTranslator::kWakeMilliseconds);
        } catch (...) {
        }
        // Everything queued goes out on this wake-up: a signal that came
        // while the worker was busy is never lost.
        while (!s.stop.load()) {
            AsyncRecordPtr record;
            {
                std::lock_guard<CriticalSection> hold(s.transmitLock);
                if (s.transmitQueue.empty()) break;
                record = std::move(s.transmitQueue.front());
                s.transmitQueue.pop_front();
            }
            Deliver(s, record.get());
        }
    }
    Ky_Debug(4, "NetworkTrafficTranslator TxWorker exiting\n");
    return 0;
}

uint32_t RxWorker(void* argument)
{
    std::unique_ptr<WorkerArgument> own(static_cast<WorkerArgument*>(argument));
    State& s = *own->state;
    Ky_Debug(4, "NetworkTrafficTranslator RxWorker started\n");
    while (!s.stop.load()) {
        try {
            s.receiveSignal.timedwait(NetworkTrafficTranslator::kWakeMilliseconds);
        } catch (...) {
        }
        while (!s.stop.load()) {
            State::Packet packet;
            {
                std::lock_guard<CriticalSection> hold(s.receiveLock);
                if (s.receiveQueue.empty()) break;
                packet = s.receiveQueue.front();
                s.receiveQueue.pop_front();
            }
            try {
                AsyncRecordPtr record = s.decoder.Decode(packet.bytes.data(), packet.length);
                if (!record) continue;
                {
                    std::lock_guard<CriticalSection> hold(s.transmitLock);
                    s.transmitQueue.push_back(std::move(record));
                }
                s.transmitSignal.signal();
            } catch (...) {
                // One packet lost; the worker stays up for the next.
                Ky_Debug(1,
                         "*** Caught unexpected exception in NetworkTrafficTranslator::RxWorker() { location 1 }!!\n");
            }
        }
    }
    Ky_Debug(4, "NetworkTrafficTranslator RxWorker exiting\n");
    return 0;
}

WorkerThread::ThreadHandle StartWorker(WorkerThread::ThreadProc proc, const std::shared_ptr<State>& state)
{
    auto* argument = new WorkerArgument{state};
    WorkerThread::ThreadHandle handle = WorkerThread::Instance().Start(proc, argument, 0);
    if (!handle) delete argument;
    return handle;
}

} // namespace

NetworkTrafficTranslator::NetworkTrafficTranslator(IAsyncUpdateHandler* sink)
    : state_(std::make_shared<State>(sink))
{
    txThread_ = StartWorker(&TxWorker, state_);
    if (txThread_) rxThread_ = StartWorker(&RxWorker, state_);
    if (!txThread_ || !rxThread_) {
        state_->stop.store(true);
        if (txThread_) {
            state_->transmitSignal.signal();
            WorkerThread::Instance().Stop(txThread_, kStopMilliseconds);
        }
        throw std::runtime_error("Unable to start the NetworkTrafficTranslator workers");
    }
}

NetworkTrafficTranslator::~NetworkTrafficTranslator()
{
    state_->stop.store(true);
    try {
        state_->transmitSignal.signal();
        state_->receiveSignal.signal();
    } catch (...) {
        // The workers still see the stop flag within 100 ms.
    }
    Ky_Debug(4, "Stopping NTT Tx Thread\n");
    WorkerThread::Instance().Stop(txThread_, kStopMilliseconds);
    Ky_Debug(4, "Stopping NTT Rx Thread\n");
    WorkerThread::Instance().Stop(rxThread_, kStopMilliseconds);
    // A worker left running (a sink that blocks) keeps the state, not the
    // backlog: what waits undelivered goes now. Taken out under the locks
    // and freed outside them.
    std::deque<State::Packet> packets;
    std::deque<AsyncRecordPtr> records;
    {
        std::lock_guard<CriticalSection> hold(state_->receiveLock);
        packets.swap(state_->receiveQueue);
    }
    {
        std::lock_guard<CriticalSection> hold(state_->transmitLock);
        records.swap(state_->transmitQueue);
    }
}

uint32_t NetworkTrafficTranslator::Intercept(uint32_t point, PktBuffer* packet)
{
    const uint32_t pass = (point == 1 || point == 2) ? 3 : 8;
    if (!packet || state_->stop.load()) return pass;
    try {
        State::Packet copy;
        copy.length = packet->CopyOut(copy.bytes.data(), kMaxPacket);
        {
            std::lock_guard<CriticalSection> hold(state_->receiveLock);
            state_->receiveQueue.push_back(copy);
        }
        state_->receiveSignal.signal();
    } catch (...) {
        // The packet is simply not translated; the link is never affected.
    }
    return pass;
}

void NetworkTrafficTranslator::DetachSink()
{
    // The lock is recursive: from inside a sink call (on TxWorker) this
    // returns at once, and the call in progress is the last one.
    std::lock_guard<std::recursive_mutex> hold(state_->sinkLock);
    state_->sink = nullptr;
}

} // namespace ky
