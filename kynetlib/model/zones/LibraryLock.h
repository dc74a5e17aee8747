#pragma once
// The library lock: one re-entrant lock taken by every entry point that
// touches zones, links or logs (see ZoneRegistry.h for its place in the lock
// order). While a thread holds it, the waits of the callback removals that
// thread makes (DeliveryList) are put off until it releases it for the last
// time: the callback waited for may itself be waiting for this lock.
//
// Threads: any; a Lockable (lock, try_lock, unlock) for the standard guards.
#include <mutex>

namespace ky {

class LibraryLock {
public:
    void lock();
    bool try_lock();
    void unlock();

private:
    std::recursive_mutex mutex_;
};

} // namespace ky
