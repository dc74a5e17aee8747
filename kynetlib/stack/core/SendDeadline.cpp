/*
 * Keeps each thread's open deadlines as a linked stack, threaded through the objects themselves,
 * and limits write waits by the newest one.
 */
#include "stack/core/SendDeadline.h"

namespace ky {
namespace {
thread_local SendDeadline* innermost = nullptr;
}

SendDeadline::SendDeadline(Clock::time_point due) : due_(due), outer_(innermost)
{
    innermost = this;
}

SendDeadline::~SendDeadline()
{
    innermost = outer_;
}

uint32_t SendDeadline::Cap(uint32_t fallback)
{
    if (innermost == nullptr)
        return fallback;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(innermost->due_ - Clock::now()).count();
    // Also catches a negative rest, which the unsigned casts below would turn into a huge wait.
    if (left <= 1)
        return 1;
    return static_cast<uint64_t>(left) < fallback ? static_cast<uint32_t>(left) : fallback;
}

}  // namespace ky
