#pragma once
// Two-state, auto-reset signal: any number of signal() calls before a wait
// release exactly one waiter, and a successful wait consumes the signal.
// signal() may be called from any thread; one thread waits at a time.
// Holds no lock of the stack's lock order (its own mutex is private and
// never held across a call out).
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ky {

class KySemaphore {
public:
    KySemaphore();
    ~KySemaphore();
    KySemaphore(const KySemaphore&) = delete;
    KySemaphore& operator=(const KySemaphore&) = delete;

    // Sets the signal (throws KySystemError "KySemaphore::signal()" on failure).
    void signal();
    // Waits without time-out until signalled; consumes the signal; returns false.
    bool wait();
    // Waits up to the given milliseconds. Returns true when the time ran out,
    // false when signalled (the signal is consumed). 0 ms polls.
    bool timedwait(uint32_t milliseconds);
    // Discards a pending signal.
    void reset();

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool signalled_ = false;
};

} // namespace ky
