#pragma once
// Carries the library's notification records to one Java monitor
// (com.corvane.network.monitors.CVMonitor): each record is copied into a
// queue and handed to Java on the bridge's own worker thread, which is
// attached to the VM as a daemon thread named "user" (so the JVM can always
// exit while a bridge is alive), turns the record into an update object and
// calls the monitor's handler for its kind.
//
// Threads and locks:
// - HandleAsyncData: any thread (the library's delivery threads); takes the
//   queue lock only to append, never calls into Java and never throws. Every
//   update that arrives is delivered, in arrival order. What a handler
//   slower than the updates costs depends on where the bridge is registered:
//   - A monitor bridge (Backlog::InPackets, registered on a zone monitor's
//     address) holds a handful of records (kHandful): once that many wait,
//     HandleAsyncData waits until the worker takes one, or until the stop
//     has begun. The translator that delivers to it then keeps what follows
//     as the packets the updates came in (about 110 bytes per update
//     behind) and decodes each when its turn comes. The other handlers of
//     that address (C callbacks and Java monitors) receive each update in
//     turn, after this one: a slow handler holds the updates of its
//     address back for all of them, as a slow C callback does. It never
//     waits on a bridge's worker thread.
//   - A model bridge (Backlog::Copies, a handler of the dispatch centre,
//     which serves every zone's model) never waits: its queue takes every
//     record at once and grows by one compact copy (RecordBacklog gives
//     its cost: 96 bytes for a status update of four switches) per update
//     it lags behind, until it catches up or the monitor is removed.
//   A record that cannot be queued because memory ran out is counted
//   (BacklogQueue), and the monitor's error handler gets a
//   LostUpdatesWarning with the number lost in its place among the updates
//   (a loss warning from the translator that cannot be queued adds its own
//   number); the count is a notice in the debug trace, whatever its level.
// - The worker holds the queue lock only while it takes one record; every
//   Java call runs outside it. It uses the classes and members resolved when
//   the library was loaded (JpiMembers), those of kynetlib.jar's own class
//   loader. Before the first handler call it makes the context class loader
//   given at construction (that of the registering thread) its own, as an
//   executor of an application server does. A Java exception thrown by a
//   handler is cleared after the call; the worker goes on with the next
//   record. An update it cannot hand over (Java could not make its update
//   object, an array or its text: the heap is full) is counted with the
//   queue's losses and told the same way, by a LostUpdatesWarning handed to
//   the error handler before the next update (a notice of the bridge's own
//   share goes to the debug trace); while that warning cannot be made either,
//   the next updates join its count, and with no update coming the worker
//   tries again every 100 ms.
// - BeginStop (the monitor leaves the bridge map) and destruction set the
//   stop flag, so that no handler call starts afterwards and a hand-off
//   waiting for room returns at once: taking the monitor off its address
//   never waits for its handler to make room. A zone's close takes its
//   monitors out of the map only once the zone is gone, and the zone's
//   translator waits for a hand-off in progress: before it destroys the
//   zone, the close makes its bridges keep copies (SetBacklog), so that
//   no hand-off waits for a handler then. On any thread but a
//   bridge's worker (normally the Java thread that removes the monitor),
//   destruction then waits, without a time-out, for
//   a handler call in progress to return, wakes the worker and waits up to
//   kStopTimeoutMs for it to detach and end (a worker that is not in a
//   handler ends at once; it is never killed, one that does not end in time
//   finishes by itself and touches only state it shares with the bridge).
//   On a bridge's worker (inside any handler) it waits for nothing, as a C
//   callback's removal from a callback does not: the worker ends by itself
//   after its handler call. AwaitHandlers lets another thread wait for that
//   end. Records still queued are freed by the destructor, undelivered,
//   whether or not the worker has ended. The global references (monitor,
//   context class loader) are released by the worker when it ends (or by
//   the destructor when the worker never attached). Must not be called with
//   a lock that a Java handler may need (the handler may call the library),
//   nor by a handler of this bridge (IsOwnWorker): callers refuse that.
#include "model/monitor/IAsyncUpdateHandler.h"
#include "stack/core/WorkerThread.h"

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class JPIAsyncUpdateBridge : public ky::IAsyncUpdateHandler {
public:
    static constexpr uint32_t kStopTimeoutMs = 1000;
    // The records a monitor bridge holds before its hand-off waits.
    static constexpr size_t kHandful = 4;

    // Where an update behind a slow handler waits (see above).
    enum class Backlog { InPackets, Copies };

    // Takes over monitor, a global reference to a CVMonitor object made with
    // NewGlobalRef, and contextLoader, a global reference to the class loader
    // the handlers run with (null: the worker's own, none), and starts the
    // worker. monitorID: the monitor's id. Throws std::runtime_error when the
    // worker cannot be started (the references are then released).
    JPIAsyncUpdateBridge(JavaVM* vm, jobject monitor, int32_t monitorID = -1, jobject contextLoader = nullptr,
                         Backlog backlog = Backlog::InPackets);
    ~JPIAsyncUpdateBridge() override;
    JPIAsyncUpdateBridge(const JPIAsyncUpdateBridge&) = delete;
    JPIAsyncUpdateBridge& operator=(const JPIAsyncUpdateBridge&) = delete;

    // Queues a copy of the record (null, or once the stop has begun:
    // ignored, nobody woken); see above for the wait for room.
    void HandleAsyncData(const CVAsyncData* data) override;

    // Changes where updates behind wait from now on; a hand-off waiting for
    // room returns when it becomes Copies. Any thread.
    void SetBacklog(Backlog backlog);

    // Begins the stop: no handler call starts from now on, a hand-off
    // waiting for room returns, and what arrives is ignored. Any thread;
    // waits for nothing. The destructor does the rest.
    void BeginStop();

    // True on this bridge's worker thread, that is, inside its handlers.
    bool IsOwnWorker() const;
    // True on the worker thread of any bridge.
    static bool OnBridgeThread();

    // The queue, the flags and the monitor, shared with the worker; it
    // outlives the bridge while the worker runs.
    struct Core;
    std::shared_ptr<Core> Shared() const;
    // Waits until the bridge's stop has begun and no handler call of it runs
    // any more (never on a bridge thread: a handler may wait for this one).
    static void AwaitHandlers(Core& core);
    // Whether that is so already.
    static bool HandlersOver(Core& core);

private:
    std::shared_ptr<Core> core_;
    ky::WorkerThread::ThreadHandle thread_ = nullptr;
};
