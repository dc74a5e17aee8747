#pragma once
// Process-wide starter of the library's worker threads.
//
// Linux cannot kill a thread, so every worker loop must wait on something its
// owner can wake (a KySemaphore, a condition variable, an eventfd, a closed
// descriptor). Owners set their stop flag and wake the thread before Stop;
// Stop joins with the time-out, and a thread still running afterwards is
// logged on stderr, detached and left to finish by itself (never killed).
#include <cstdint>
#include <functional>
#include <string>

namespace ky {

class WorkerThread {
public:
    class Thread;                     // opaque per-thread record
    using ThreadHandle = Thread*;     // null when creation failed
    using ThreadProc = uint32_t (*)(void* argument);

    static constexpr uint32_t kTerminatedExitCode = 0xFFFFFFFF;

    static WorkerThread& Instance();

    // Makes the calling thread's share of the C++ run time (the exception
    // state) and of the library's thread-local variables now. Where the
    // library came into a process by dlopen, both are otherwise made at
    // their first use, and when memory has run out by then the C run time
    // ends the process instead (before a catch can count what was lost).
    // Every worker runs it first; the library's load hook runs it on the
    // loading thread, and each C export on its caller's thread. Never
    // throws.
    static void PrepareCurrentThread() noexcept;

    // Starts proc(argument) on a new thread, then applies the priority
    // (a refused priority leaves the thread at 0 and still returns it).
    // Returns once the thread runs and has its run-time state
    // (PrepareCurrentThread), or null when it could not be created; never
    // throws.
    ThreadHandle Start(ThreadProc proc, void* argument, int priority);
    // Same with a callable. The name is only kept with the handle: this layer
    // writes no log, and an owner whose Stop times out names the thread in
    // its own trace line.
    ThreadHandle Start(std::function<uint32_t()> body, int priority, std::string name = {});

    // Priorities -2 (lowest) to 2 (highest) are accepted and recorded; any
    // other value returns false and changes nothing. Scheduling on Linux is
    // left to the kernel's defaults (raising a priority needs privileges).
    bool SetPriority(ThreadHandle thread, int priority);
    int GetPriority(ThreadHandle thread) const;

    // Waits up to the given milliseconds for the thread to end. Returns true
    // when it ended by itself in time (exitCode = its result). Otherwise the
    // thread is detached, exitCode = kTerminatedExitCode, false; the owner
    // traces it (this layer sits below the debug trace and never writes to
    // its host's streams).
    // The handle is released in every case and must not be used again.
    // Called by the thread on itself, it detaches at once and returns false.
    bool Stop(ThreadHandle thread, uint32_t milliseconds, uint32_t& exitCode);
    bool Stop(ThreadHandle thread, uint32_t milliseconds);

    // A Linux thread cannot be suspended from outside safely: both return
    // false and change nothing.
    bool Suspend(ThreadHandle thread);
    bool Resume(ThreadHandle thread);

private:
    WorkerThread() = default;
};

} // namespace ky
