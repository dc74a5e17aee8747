#pragma once
// Closing every window and ending the process, for the Qt side of the program.
#include <cstdint>

class QWidget;

namespace plat {

// Closes every window of the program but `keep` (may be none) and the
// windows that own it (closing them would close it too): open modal
// dialogs first, innermost first (their event loops are told to return), then
// every other top-level window, shown or hidden. The forms get a close event
// that is not spontaneous, so they can tell it from the operator's close box.
// A window that refuses to close is hidden.
void UnloadAllForms(QWidget* keep);

// Closes every window but `keep` and ends the process with `code`; also from
// inside a nested modal dialog's event loop. The windows' close handlers run
// (and those that delete themselves on close are deleted); after that C stdio
// is flushed and the process ends at once, without static destructors or exit
// handlers, so files must be closed by the forms that own them; only the
// libraries' own clean-ups run first (ProgramEndHandlers). Never returns, except when called
// again by a form's close handler while an EndProgram is closing the windows:
// then the first call's exit code stands and the nested call returns.
void EndProgram(int32_t code, QWidget* keep);

// True while EndProgram is closing the windows.
bool IsEndingProgram();

// From now on SIGTERM, SIGINT and SIGHUP (a logout, a service stop, Ctrl-C)
// end the program by that same signal, as its parent expects of a program
// that catches it: the clean-ups of ProgramEndHandlers run (working copies
// are removed), no window's close handler does, so nothing asks or saves;
// then the signal's default action ends the process
// (ProgramEndHandlers::EndBySignal). The
// handler only writes the signal's number to a pipe; the ending runs on the
// main thread from its event loop. A signal ignored at the start (nohup)
// stays ignored. Call once, on the main thread, after the application
// object is made.
void EndOnTerminationSignals();

// For a loop on the main thread that serves events without socket
// notifiers (a wait on a link): ends the program as above when a
// termination signal has come; returns at once otherwise.
void EndOnPendingTerminationSignal();

// For a program that ends by returning from main: lets Qt's own worker threads
// (its global thread pool, which image scaling and conversion use) finish their
// work and waits until they are gone. Those threads are detached and let go of
// their per-thread data only as they exit; left to the static destructors they
// would still be exiting while the process ends (a leak check at exit then
// reports that data). Waits a few seconds at most: work still running after
// that is left to the end of the process.
void EndQtWorkerThreads();

} // namespace plat
