#pragma once
// Turns the protocol packets that pass an interception point into
// notification records and hands each to one sink. It watches copies only:
// it never changes or stops a packet.
//
// Threads: Intercept runs on the link's threads (receive and transmit paths)
// and only copies at most 89 bytes into the receive queue and wakes RxWorker.
// RxWorker decodes; TxWorker calls the sink, so every sink call runs on
// TxWorker, serially, in the order the packets were intercepted (held-back
// group requests in the order of their acknowledgements). Both workers are
// started by the constructor through WorkerThread and drain their queue on
// every wake-up (at the latest every 100 ms). RxWorker decodes only while
// fewer than kReadyRecords decoded records wait for TxWorker: behind a slow
// sink, updates wait as the packets they came in, and are decoded when their
// turn comes. Nothing is dropped for that wait.
//
// No bound: the receive queue and the held-back group requests grow as far
// as the sink lags behind; nothing that passed Intercept is dropped while
// memory lasts. A sink slower than the traffic costs, per update behind,
// one queued packet: 104 bytes (its 90-byte copy, its length and the
// queue's count of losses before it) in blocks of four, about 110 bytes of
// heap in all. An update that cannot be queued or decoded because memory
// for the backlog ran out is counted (BacklogQueue, without allocating and
// without ending the process), and the sink gets, in its place among the
// records, one LostUpdatesWarning with the number lost; the same count is a
// notice in the debug trace whatever its level (RecordBacklog). A packet
// that could not even be queued counts when its kind may carry an update (a
// reply that would have given none counts too). A group request whose
// acknowledgement never comes keeps one record (about 900 bytes) per target
// address until the translator goes. A sink that throws loses that one
// record; the worker goes on.
//
// Stopping: DetachSink() waits for a sink call in progress (no time-out) and
// makes sure the sink is never called again. The destructor sets the stop
// flag, wakes both workers and waits up to 1000 ms for each; a worker that is
// still running (a sink that blocks) is left to finish by itself, never
// killed: the state it touches stays alive until it ends, but the sink must
// then outlive it (or be detached first). Whatever is still queued or held
// back is freed by the destructor, also when a worker is still running.
#include "model/monitor/AsyncRecordDecoder.h"
#include "model/monitor/IAsyncUpdateHandler.h"
#include "stack/core/IPktInterceptorHandler.h"
#include "stack/core/WorkerThread.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ky {

class NetworkTrafficTranslator : public IPktInterceptorHandler {
public:
    static constexpr size_t kPacketBufferSize = 90;
    static constexpr size_t kMaxPacket = 89;
    static constexpr uint32_t kWakeMilliseconds = 100;
    static constexpr uint32_t kStopMilliseconds = 1000;
    // The decoded records that may wait for the sink before RxWorker waits.
    static constexpr size_t kReadyRecords = 4;

    // Starts both workers; throws std::runtime_error when a thread cannot be
    // started. The sink is not owned.
    explicit NetworkTrafficTranslator(IAsyncUpdateHandler* sink);
    ~NetworkTrafficTranslator();
    NetworkTrafficTranslator(const NetworkTrafficTranslator&) = delete;
    NetworkTrafficTranslator& operator=(const NetworkTrafficTranslator&) = delete;

    // Queues a copy of the packet; never throws, never blocks beyond the
    // queue lock. Returns 3 for points 1 and 2, 8 for every other point.
    uint32_t Intercept(uint32_t point, PktBuffer* packet) override;

    // See above. Called on the sink's own TxWorker (from inside a sink call)
    // it returns at once; the call in progress finishes.
    void DetachSink();

    struct State;  // shared with the workers

private:
    std::shared_ptr<State> state_;
    WorkerThread::ThreadHandle txThread_ = nullptr;
    WorkerThread::ThreadHandle rxThread_ = nullptr;
};

} // namespace ky
