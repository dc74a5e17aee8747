#pragma once
// What the native methods that create and remove monitor bridges share:
// making a bridge for a Java monitor, finding the zone a handle reaches, and
// taking a bridge off the place where it is registered before it is deleted.
//
// Threads and locks: the calling Java thread. ResolveZone and Unregister
// take the zone registry lock themselves (it is re-entrant: callers that
// must check the map and register as one step hold it around both). A
// bridge is never deleted with the registry lock held: its worker may be
// inside a Java handler that calls the library, and its deletion waits for
// that handler to return.
#include "JPIBridgeMap.h"

#include <jni.h>

#include <cstdint>
#include <memory>

namespace jpi {

constexpr uint32_t kInvalidMonitorParameter = 0xFD0D000B;
constexpr uint32_t kMonitorFailure = 0xFD0D000C;
// A handler removing its own monitor or closing its own zone: both would
// wait for the handler itself (as the C interface refuses a callback that
// destroys its own zone).
constexpr uint32_t kUnsupportedOperation = 0xFF020004;

// The handle of the zone that a zone pointer reaches (null: the default
// zone), or 0 when there is none.
uint32_t ResolveZone(const uint32_t* zone);

// A bridge serving monitor, whose id is monitorID (its own global reference
// to it and to the calling thread's context class loader, which its
// handlers run with; its worker started), keeping its backlog as backlog
// says. Null when it cannot be made: code is then SystemError (no VM, no
// worker), or a Java exception is left pending (code untouched).
std::unique_ptr<JPIAsyncUpdateBridge> NewBridge(JNIEnv* env, jobject monitor, int32_t monitorID,
                                                JPIAsyncUpdateBridge::Backlog backlog, uint32_t& code);

// Takes the entry's bridge off the zone where it was registered (a zone
// that is gone took its registrations with it); the bridge receives nothing
// once this returns. The code of the removal.
uint32_t Unregister(const JPIBridgeEntry& entry);

} // namespace jpi
