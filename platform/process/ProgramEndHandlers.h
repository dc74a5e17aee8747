#pragma once
// What runs when the program ends. The program ends with _Exit (no static
// destructors, no exit handlers: their order across the libraries is not
// safe), so a library's own clean-up at unload would never run and, for
// example, a capture log still open would never write its last records nor
// be closed. This list stands in for that unload: clean-ups registered here
// run once, newest first, just before the process ends.
//
// Each module (the program, each shared library) holds its own list, since
// every module links its own copy of this code. A loader that loads a
// library adds the library's detach entry to its own list
// (AddLibraryDetach); the library's detach entry runs the library's list in
// turn. So ending the program reaches every library loaded, newest first.
//
// Threads: Add and AddLibraryDetach from any thread; RunAll from the thread
// that ends the program. No lock is held while a handler runs.
#include <cstdint>
#include <functional>

namespace plat {

class ProgramEndHandlers {
public:
    // The detach entry a library may export under kDetachEntryName:
    // (its handle, kProcessDetach, a non-null marker: the process is ending).
    using DetachEntry = int32_t (*)(void* module, uint32_t reason, void* reserved);
    static constexpr const char* kDetachEntryName = "DllMain";
    static constexpr uint32_t kProcessDetach = 0;

    // Adds a clean-up to this module's list.
    static void Add(std::function<void()> handler);

    // Calls the detach entry of a library loaded with dlopen(), when it
    // exports one; nothing else.
    static void DetachLibrary(void* libraryHandle);
    // For a loader that keeps the library loaded until the process ends:
    // adds a clean-up that calls DetachLibrary for it.
    static void AddLibraryDetach(void* libraryHandle);

    // Runs and removes every handler of this module's list, newest first. An
    // exception from a handler is swallowed and the others still run; a
    // handler added while they run is run too.
    static void RunAll() noexcept;

    // Ends the process with `code` the way every ending of the program does:
    // RunAll, C stdio flushed, then _Exit. In a leak-checking build (ASan)
    // the leak check that exit would run comes first: a leak ends the run
    // with the sanitizer's own exit code instead.
    [[noreturn]] static void EndProcess(int code) noexcept;

    // Ends the process the way a caught termination signal (SIGINT, SIGTERM,
    // SIGHUP) asks, after the same clean-ups as EndProcess: the signal's
    // default action is put back, the signal unblocked and raised, so that
    // the parent sees the process killed by that signal (a shell stops its
    // script after Ctrl-C). Should the signal not end it, the process ends
    // with 128 + the signal's number.
    [[noreturn]] static void EndBySignal(int signal) noexcept;
};

} // namespace plat
