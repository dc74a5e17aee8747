#pragma once
// The library-wide map from a Java monitor id (CVMonitor.GetID) to the
// bridge that serves that monitor, with where the bridge is registered, so
// that whoever takes an entry out can unregister the bridge from exactly
// that place before it deletes it.
//
// An entry taken out of the map is remembered (its monitor id, its zone and
// a weak reference to its bridge's shared state) until its bridge stopped
// and no handler of it runs any more, so that a removal or a close on
// another thread can wait for that handler too; the record holds nothing of
// the bridge (backlog, references) and is forgotten at the end of the wait.
//
// Threads and locks: any Java thread; one lock of the map's own guards every
// operation and is never held while a bridge is created, registered or
// destroyed, nor while a handler is waited for. Callers that must check and
// add as one step (registration) hold the zone registry lock around both.
#include "JPIAsyncUpdateBridge.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct JPIBridgeEntry {
    std::unique_ptr<JPIAsyncUpdateBridge> bridge;
    uint32_t zone = 0;      // handle of the zone the bridge is registered on
    uint32_t address = 0;   // the monitor address it watches (monitor registrations)
    bool model = false;     // registered with the zone's model (zone set-up)
};

// Stores the entry under the id and returns true; an id that is in the map
// already keeps its earlier bridge: false, and entry is left to the caller.
bool JPIAddBridge(int32_t monitorID, JPIBridgeEntry& entry);
// True when the id has a bridge.
bool JPIHasBridge(int32_t monitorID);
// Takes the entry of the id out of the map; nothing when there is none.
// Its bridge's stop begins (no handler call starts, a hand-off waiting for
// room returns), so that taking it off its zone never waits for its
// handler to make room. The entry is remembered as leaving
// (JPIAwaitLeaving*).
std::optional<JPIBridgeEntry> JPIRemoveBridge(int32_t monitorID);
// Takes out the entries of every bridge registered on the zone of that
// handle, each as JPIRemoveBridge does.
std::vector<JPIBridgeEntry> JPIRemoveBridgesOfZone(uint32_t zone);
// Sets where updates behind wait (JPIAsyncUpdateBridge::SetBacklog) for
// every monitor bridge (not model bridges) registered on the zone of that
// handle, and for those added for it afterwards (until it is set back to
// InPackets).
void JPISetBacklogOfZone(uint32_t zone, JPIAsyncUpdateBridge::Backlog backlog);
// True when the calling thread is the worker (runs the handlers) of the id's
// bridge, or of a bridge registered on the zone of that handle.
bool JPIServesMonitor(int32_t monitorID);
bool JPIServesZone(uint32_t zone);
// Wait until no handler runs of a bridge taken out of the map, with that
// monitor id or registered on the zone of that handle (another thread's
// removal or close may still be deleting it). Not on a bridge thread, and
// not with a lock that a handler may need.
void JPIAwaitLeavingMonitor(int32_t monitorID);
void JPIAwaitLeavingZone(uint32_t zone);
