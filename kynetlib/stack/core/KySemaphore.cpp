/*
 * Builds an auto-reset signal from a flag, a mutex and a condition variable: signal() raises the
 * flag, and a successful wait lowers it under the same mutex.
 */
#include "stack/core/KySemaphore.h"

#include "stack/core/KySystemError.h"

#include <chrono>
#include <system_error>

namespace ky {

KySemaphore::KySemaphore() = default;

KySemaphore::~KySemaphore() = default;

void KySemaphore::signal()
{
    try {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            signalled_ = true;
        }
        cond_.notify_one();
    } catch (const std::system_error& e) {
        throw KySystemError("KySemaphore::signal()", e.code().value());
    }
}

bool KySemaphore::wait()
{
    try {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate lets a signal raised before the wait count, and sends spurious wake-ups
        // back to sleep.
        cond_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
        return false;
    } catch (const std::system_error& e) {
        throw KySystemError("KySemaphore::wait()", e.code().value());
    }
}

bool KySemaphore::timedwait(uint32_t milliseconds)
{
    try {
        std::unique_lock<std::mutex> lock(mutex_);
        // wait_for returns the flag's final state, so a signal arriving right at the deadline
        // still counts as signalled.
        if (!cond_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return signalled_; }))
            return true;
        signalled_ = false;
        return false;
    } catch (const std::system_error& e) {
        throw KySystemError("KySemaphore::timedwait()", e.code().value());
    }
}

void KySemaphore::reset()
{
    std::lock_guard<std::mutex> guard(mutex_);
    signalled_ = false;
}

} // namespace ky
