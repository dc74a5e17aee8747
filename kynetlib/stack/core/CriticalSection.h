#pragma once
// A re-entrant lock owned by value by the object it guards.
//
// Lock order of the whole library (a thread holding a lock of one rank may
// only take locks of a later rank, never an earlier one):
//   0. the library lock (LibraryLock, ZoneRegistry::Lock): held by every
//      export that touches zones, links or logs for its whole call. The
//      stack's own threads take it only by running a client's callback that
//      calls the library, and hold none of the locks below while they do.
//      After it and before rank 1 come the locks held across calls into the
//      socket manager: the process capture log's lock (ProcessCaptureLog)
//      and a zone monitor's state lock (ZoneMonitor), never one inside the
//      other.
//   1. KynetSocketManager lock (socket table, address pool)
//   2. KyPktRouter registration lock (socket registration, opening the link)
//   3. comm mediator lock (building and tearing down the link)
//   4. chain-link locks: on receive from the bottom up (a link's upper lock,
//      the router's routing lock, a socket's interceptor lock, a socket's
//      session lock); on transmit from the top down (interceptor lock, lower
//      lock). A receive callback may transmit; a transmit never climbs back
//      into ranks 1 to 3.
// Nothing created or destroyed inside a receive callback may take ranks 1 to 3
// (sessions are therefore never created or destroyed on a receive thread).
#include <mutex>

namespace ky {

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Blocks until the calling thread holds the lock; re-entrant.
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }

    // BasicLockable, so that std::lock_guard / std::scoped_lock can pair
    // Enter and Leave.
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

} // namespace ky
