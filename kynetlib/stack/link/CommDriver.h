#pragma once
// Common base of the byte drivers at the bottom of every link. Each driver
// runs a receive thread (RxLoop) and a transmit thread (TxLoop); Send hands
// the caller's bytes to the transmit thread and waits until they are written.
//
// Threads: Send on any sender's thread (the send lock makes senders queue);
// RxLoop on the receive thread, which reports received bytes to the client
// with no lock of the driver held; TxLoop on the transmit thread.
// StartThreads / StopThreads belong to the owning client (CommDriverClient).
// Locks: the send lock ranks with the chain-link locks (CriticalSection.h);
// it is held while the transmit thread writes, never while the client is
// called.
//
// Stopping: StopThreads sets the stop flag, wakes both loops (every loop
// waits on something WakeRx / WakeTx can wake) and waits up to the time-out
// for each thread. A thread is never killed: a loop must end soon after it
// is woken. A Send that has not been served when the transmit thread ends
// returns status 0.
#include "stack/core/CriticalSection.h"
#include "stack/core/KySemaphore.h"
#include "stack/core/WorkerThread.h"
#include "stack/link/DriverSettings.h"
#include "stack/link/TxRequest.h"

#include <atomic>
#include <cstdint>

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

    // Hands the bytes to the transmit thread and waits until it has written
    // them; returns the request's status (TxRequest). The bytes may live on
    // the caller's stack. Throws KySystemError only when a semaphore fails.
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
    virtual uint32_t TxLoop() = 0;
    // Wake a loop blocked in the driver's own wait. The base WakeTx signals
    // the tx request, which every transmit loop waits on.
    virtual void WakeRx();
    virtual void WakeTx();

    // For transmit loops: waits for the next request; null when the driver
    // is stopping.
    TxRequest* NextRequest();
    // For transmit loops: the request is done; releases its sender.
    void Complete(TxRequest* request);

    DriverSettings settings_;
    std::atomic<bool> stop_ {false};

private:
    std::atomic<TxRequest*> pending_ {nullptr};
    KySemaphore txRequest_;
    KySemaphore txDone_;
    CriticalSection sendLock_;
    std::atomic<bool> started_ {false};
    std::atomic<bool> txEnded_ {false};
    WorkerThread::ThreadHandle rxThread_ = nullptr;
    WorkerThread::ThreadHandle txThread_ = nullptr;
};

} // namespace ky
