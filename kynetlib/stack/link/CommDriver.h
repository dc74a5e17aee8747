#pragma once
// Common base of the byte drivers at the bottom of every link. Each driver
// runs a receive thread (RxLoop) and a transmit thread; Send writes the
// caller's bytes (Write) and returns when they are written.
//
// Threads: Send on any sender's thread. A send with nothing queued or being
// written before it is written on the sender's own thread; a send that finds
// one in progress is queued and the transmit thread writes the queue in
// order, so bytes leave in the order Send was called, never interleaved, and
// the transmit thread is woken only when sends queue up. RxLoop runs on the
// receive thread, which reports received bytes to the client with no lock of
// the driver held. StartThreads / StopThreads belong to the owning client
// (CommDriverClient).
// Locks: the queue lock (the driver's own) guards the queue and the
// "writing" mark only; it is never held while bytes are written or the
// client is called, and ranks below the chain-link locks (CriticalSection.h).
// Time-outs: Send itself waits without a limit for the sends queued before
// it; each write is bounded by the driver (the request's time-out on serial
// and TCP lines) and by StopThreads, which wakes a write in progress.
//
// Stopping: StopThreads sets the stop flag, wakes both loops (every loop
// waits on something WakeRx / WakeTx can wake) and waits up to the time-out
// for each thread. A thread is never killed: a loop must end soon after it
// is woken. A Send made while stopping, or still queued when the transmit
// thread ends, returns status 0 without being written.
#include "stack/core/WorkerThread.h"
#include "stack/link/DriverSettings.h"
#include "stack/link/TxRequest.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace ky {

class CommDriver {
public:
    // Driver event kinds passed to the client.
    static constexpr uint32_t kBytesReceived = 5;
    static constexpr uint32_t kReceiveError = 4; // the link is down or a read failed

    // Copies the settings; starts no thread.
    explicit CommDriver(const DriverSettings& settings);
    virtual ~CommDriver();
    CommDriver(const CommDriver&) = delete;
    CommDriver& operator=(const CommDriver&) = delete;

    // Writes the bytes, on the caller's thread when nothing is queued before
    // them, else through the transmit thread, and returns when they are
    // written: the request's status (TxRequest). The bytes may live on the
    // caller's stack. Throws nothing of its own.
    virtual uint32_t Send(const uint8_t* buffer, uint32_t length, uint32_t timeout);

    // Starts the receive thread at the settings' rx priority and the transmit
    // thread at the tx priority. False when a thread could not be started
    // (any thread started is stopped again).
    bool StartThreads();
    // Stop flag, WakeRx, WakeTx, then waits up to `timeout` ms for the
    // receive and then the transmit thread. True when both ended in time.
    bool StopThreads(uint32_t timeout);

    bool IsStopping() const { return stop_.load(); }
    const DriverSettings& Settings() const { return settings_; }

protected:
    virtual uint32_t RxLoop() = 0;
    // Writes one request in the driver's way and sets its status. Runs on a
    // sender's thread or on the transmit thread, never two at once; a write
    // that can block must return when WakeTx is called.
    virtual void Write(TxRequest& request) = 0;
    // Wake a loop blocked in the driver's own wait. The base WakeTx wakes
    // the transmit thread's wait for queued sends.
    virtual void WakeRx();
    virtual void WakeTx();

    DriverSettings settings_;
    std::atomic<bool> stop_ {false};

private:
    // The transmit thread: writes queued sends in order until stopped.
    uint32_t TxLoop();
    // Under the queue lock: the queued sends are given up (status 0).
    void FailQueued();

    std::mutex queueLock_;
    std::condition_variable txReady_;  // a queued send can be written, or stop
    std::condition_variable txDone_;   // a queued send was written
    std::deque<TxRequest*> queue_;     // under the queue lock
    bool writing_ = false;             // under the queue lock: a write is in progress
    bool txEnded_ = false;             // under the queue lock: no transmit thread serves the queue
    std::atomic<bool> started_ {false};
    WorkerThread::ThreadHandle rxThread_ = nullptr;
    WorkerThread::ThreadHandle txThread_ = nullptr;
};

} // namespace ky
