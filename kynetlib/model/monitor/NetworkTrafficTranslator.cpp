#include "model/monitor/NetworkTrafficTranslator.h"

#include "model/monitor/BacklogQueue.h"
#include "model/monitor/RecordBacklog.h"
#include "stack/core/KySemaphore.h"
#include "stack/core/PktBuffer.h"
#include "stack/diag/DiagnosticLogs.h"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace ky {

struct NetworkTrafficTranslator::State {
    // A packet as it came (at most 89 bytes): what an update costs while it
    // waits for a slow sink.
    struct Packet {
        std::array<uint8_t, kPacketBufferSize> bytes;
        uint8_t length = 0;
    };
    static_assert(kMaxPacket <= UINT8_MAX);

    explicit State(IAsyncUpdateHandler* s) : sink(s) {}

    AsyncRecordDecoder decoder;  // RxWorker only

    BacklogQueue<Packet> receiveQueue;
    KySemaphore receiveSignal;

    RecordBacklog transmitQueue{"NetworkTrafficTranslator"};
    KySemaphore transmitSignal;
    KySemaphore roomSignal;  // TxWorker took a record: RxWorker may decode again

    // Held during every sink call; DetachSink takes it to wait for one.
    std::recursive_mutex sinkLock;
    IAsyncUpdateHandler* sink;

    std::atomic<bool> stop{false};
};

namespace {

using State = NetworkTrafficTranslator::State;

// A signal that fails to be set costs at most one wait of 100 ms: every
// worker looks again by then.
void Signal(KySemaphore& signal) noexcept
{
    try {
        signal.signal();
    } catch (...) {
    }
}

// RxWorker decodes only while fewer than kReadyRecords records wait for the
// sink: behind a slow sink the backlog stays in packets. Nothing is dropped
// for it; false once the translator stops.
bool WaitForRoom(State& s)
{
    while (!s.stop.load() && s.transmitQueue.Size() >= NetworkTrafficTranslator::kReadyRecords) {
        try {
            s.roomSignal.timedwait(NetworkTrafficTranslator::kWakeMilliseconds);
        } catch (...) {
        }
    }
    return !s.stop.load();
}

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
        while (!s.stop.load() && s.transmitQueue.DeliverNext([&s](const CVAsyncData* r) { Deliver(s, r); })) {
            Signal(s.roomSignal);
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
        std::optional<State::Packet> packet;
        uint64_t lost = 0;
        while (WaitForRoom(s) && s.receiveQueue.Take(packet, lost)) {
            // Losses keep their place: they go before what this packet gives.
            s.transmitQueue.CountLost(lost);
            if (packet) {
                try {
                    AsyncRecordPtr record = s.decoder.Decode(packet->bytes.data(), packet->length);
                    if (record) s.transmitQueue.PushCopy(*record);
                } catch (...) {
                    // The decoder throws only when a record cannot be made:
                    // this packet's update is lost.
                    s.transmitQueue.CountLost(1);
                }
            }
            Signal(s.transmitSignal);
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
    Signal(state_->transmitSignal);
    Signal(state_->receiveSignal);
    Signal(state_->roomSignal);
    Ky_Debug(4, "Stopping NTT Tx Thread\n");
    if (!WorkerThread::Instance().Stop(txThread_, kStopMilliseconds))
        Ky_Debug(1, "NetworkTrafficTranslator: TxWorker did not end within %u ms; left to finish by itself\n",
                 kStopMilliseconds);
    Ky_Debug(4, "Stopping NTT Rx Thread\n");
    if (!WorkerThread::Instance().Stop(rxThread_, kStopMilliseconds))
        Ky_Debug(1, "NetworkTrafficTranslator: RxWorker did not end within %u ms; left to finish by itself\n",
                 kStopMilliseconds);
    // A worker left running (a sink that blocks) keeps the state, not the
    // backlog: what waits undelivered goes now (freed outside the locks).
    state_->receiveQueue.Clear();
    state_->transmitQueue.Clear();
}

uint32_t NetworkTrafficTranslator::Intercept(uint32_t point, PktBuffer* packet)
{
    const uint32_t pass = (point == 1 || point == 2) ? 3 : 8;
    if (!packet || state_->stop.load()) return pass;
    State::Packet copy;
    copy.length = static_cast<uint8_t>(packet->CopyOut(copy.bytes.data(), kMaxPacket));
    // A packet that cannot be queued counts as a lost update when it may
    // carry one; RxWorker tells the loss. The link is never affected.
    const bool carries = AsyncRecordDecoder::MayCarryUpdate(copy.bytes.data(), copy.length);
    state_->receiveQueue.Push(copy, carries ? 1 : 0);
    Signal(state_->receiveSignal);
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
