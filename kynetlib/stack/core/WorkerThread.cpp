#include "stack/core/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace ky {

namespace {
// Shared by the handle and the running thread, so a thread left to finish
// after a Stop time-out never touches freed memory.
struct ThreadState {
    std::mutex mutex;
    std::condition_variable finished;  // also told when the thread is prepared
    bool prepared = false;
    bool done = false;
    uint32_t exitCode = 0;
};
// Written to make the library's thread-local block on the thread (one block
// holds all of the library's thread-local variables).
thread_local volatile int t_prepared = 0;
} // namespace

void WorkerThread::PrepareCurrentThread() noexcept
{
    // The exception state lives in the C++ run time's own thread-local block:
    // asking for it makes that block.
    t_prepared = std::uncaught_exceptions();
}

class WorkerThread::Thread {
public:
    std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
    std::thread thread;
    std::atomic<int> priority{0};
    std::string name;
};

WorkerThread& WorkerThread::Instance()
{
    static WorkerThread instance;
    return instance;
}

WorkerThread::ThreadHandle WorkerThread::Start(ThreadProc proc, void* argument, int priority)
{
    if (proc == nullptr)
        return nullptr;
    return Start([proc, argument] { return proc(argument); }, priority);
}

WorkerThread::ThreadHandle WorkerThread::Start(std::function<uint32_t()> body, int priority, std::string name)
{
    if (!body)
        return nullptr;
    // The handle's state is allocated by its constructor too: either
    // allocation may fail.
    Thread* handle = nullptr;
    try {
        handle = new Thread;
    } catch (...) {
        return nullptr;
    }
    handle->name = std::move(name);
    try {
        handle->thread = std::thread([state = handle->state, body = std::move(body)] {
            uint32_t code = kTerminatedExitCode;
            PrepareCurrentThread();
            {
                std::lock_guard<std::mutex> guard(state->mutex);
                state->prepared = true;
            }
            state->finished.notify_all();
            try {
                code = body();
            } catch (...) {
                // A worker must not end the process; an escaped exception ends the thread.
            }
            {
                std::lock_guard<std::mutex> guard(state->mutex);
                state->done = true;
                state->exitCode = code;
            }
            state->finished.notify_all();
        });
    } catch (...) {
        delete handle;
        return nullptr;
    }
    // Returns once the thread has its run-time state: a thread that started
    // later, when memory may have run out, could not make it.
    {
        std::unique_lock<std::mutex> hold(handle->state->mutex);
        handle->state->finished.wait(hold, [&] { return handle->state->prepared; });
    }
    SetPriority(handle, priority);
    return handle;
}

bool WorkerThread::SetPriority(ThreadHandle thread, int priority)
{
    if (thread == nullptr || priority < -2 || priority > 2)
        return false;
    thread->priority = priority;
    return true;
}

int WorkerThread::GetPriority(ThreadHandle thread) const
{
    return thread == nullptr ? 0 : thread->priority.load();
}

bool WorkerThread::Stop(ThreadHandle thread, uint32_t milliseconds, uint32_t& exitCode)
{
    exitCode = kTerminatedExitCode;
    if (thread == nullptr)
        return false;
    std::unique_ptr<Thread> owned(thread);
    if (!owned->thread.joinable())
        return false;
    if (owned->thread.get_id() == std::this_thread::get_id()) {
        owned->thread.detach();
        return false;
    }
    bool ended;
    {
        std::unique_lock<std::mutex> lock(owned->state->mutex);
        ended = owned->state->finished.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                                [&] { return owned->state->done; });
        if (ended)
            exitCode = owned->state->exitCode;
    }
    if (ended) {
        owned->thread.join();
        return true;
    }
    owned->thread.detach();
    return false;
}

bool WorkerThread::Stop(ThreadHandle thread, uint32_t milliseconds)
{
    uint32_t ignored;
    return Stop(thread, milliseconds, ignored);
}

bool WorkerThread::Suspend(ThreadHandle)
{
    return false;
}

bool WorkerThread::Resume(ThreadHandle)
{
    return false;
}

} // namespace ky
