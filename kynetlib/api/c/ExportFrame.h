#pragma once
// What every exported function of the C interface shares: the catch-all that
// turns any failure into the function's code, and the common frame of a
// request (discovery object for the caller's zone, link-kind gate, one
// piece of work, discovery object destroyed on every path).
//
// Threads and locks: runs on the caller's thread. The discovery object holds
// the library (zone registry) lock from its construction to its
// destruction, so one request runs at a time; client callbacks run on the
// library's worker threads, which never take that lock.
#include "KynetLib.h"
#include "model/zones/CVDiscover.h"
#include "stack/core/WorkerThread.h"
#include "stack/diag/ResultCode.h"

#include <cstdint>

namespace ky {

// Link kinds a request refuses with 0xFD0D0005.
enum class LinkGate {
    None,               // every kind
    Live,               // refuses configuration-file zones (0)
    Configuration,      // refuses 0, 3 and 5
    NoCommandLanguage,  // refuses command-language links (3 and 5)
};

class ExportFrame {
public:
    static bool Refuses(LinkGate gate, uint32_t linkKind);

    // Runs body; any exception becomes `failure`. The caller's thread gets
    // its C++ run-time state first (see WorkerThread), so that on a host
    // that loaded the library by dlopen an exception met later, when memory
    // has run out, is caught here instead of ending the process.
    template <typename Body>
    static uint32_t Guard(uint32_t failure, Body&& body) noexcept
    {
        WorkerThread::PrepareCurrentThread();
        try {
            return body();
        } catch (...) {
            return failure;
        }
    }

    // Steps 2 to 6 of a request: work(CVDiscover&) gives the code. An
    // unknown zone, a link that cannot be opened or any exception:
    // 0xFD0D0001.
    template <typename Work>
    static uint32_t Request(const uint32_t* zone, LinkGate gate, Work&& work) noexcept
    {
        return Guard(rc::CommunicationFailure, [&]() -> uint32_t {
            CVDiscover discover(zone, 1);
            if (Refuses(gate, discover.GetActiveSession())) return rc::UnsupportedOnCommLink;
            return work(discover);
        });
    }
};

} // namespace ky
