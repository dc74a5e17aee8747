#pragma once
// Test stand-in for a frame and its driver (not shipped): the bottom link of
// the chain. Every packet transmitted into it is recorded (and answered by the
// responder when one is set); packets given to Inject() are received from the
// link's own thread, in order, as a driver's receive thread would.
//
// Threads: Transmit runs on the sender's thread; the responder runs there too,
// with no lock of the link held; injected packets climb the chain on the
// link's receive thread. Transmitted() and the counters may be read from any
// thread. The link must outlive its wiring: declare it before the mediator and
// the socket manager that use it (they unwire it when they go).
#include "stack/core/PktHandlerChain.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ky::test {

using Bytes = std::vector<uint8_t>;

class ScriptedLink : public PktHandlerChain {
public:
    ScriptedLink();
    // Stops the receive thread (dropping what is still queued).
    ~ScriptedLink() override;

    // Queues a packet to be received by the chain above from the link thread.
    void Inject(Bytes packet);
    // Receives a packet at once on the calling thread; returns the chain's result.
    uint32_t ReceiveNow(const Bytes& packet);
    // Waits until every injected packet has been handed up (false on time-out).
    bool WaitIdle(uint32_t milliseconds);

    // Called for every transmitted packet; the packets it returns are injected.
    using Responder = std::function<std::vector<Bytes>(const Bytes& transmitted)>;
    void SetResponder(Responder responder);

    // Copies of every transmitted packet, in order.
    std::vector<Bytes> Transmitted() const;
    size_t TransmittedCount() const;
    void ClearTransmitted();
    // Waits until at least `count` packets have been transmitted.
    bool WaitTransmitted(size_t count, uint32_t milliseconds);
    // Number of injected packets handed up so far.
    uint64_t DeliveredCount() const;

protected:
    // Records the packet and reports it taken (the sender sees 8).
    uint32_t OnTransmit(PktBuffer** packet) override;

private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<Bytes> queue_;
    std::vector<Bytes> transmitted_;
    Responder responder_;
    uint64_t delivered_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace ky::test
