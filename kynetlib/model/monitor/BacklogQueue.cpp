/*
 * Holds one process-wide item limit; relaxed order suffices because no other data is published
 * through it.
 */
#include "model/monitor/BacklogQueue.h"

#include <atomic>
#include <limits>

namespace ky {
namespace {

std::atomic<size_t> gLimit{std::numeric_limits<size_t>::max()};

} // namespace

size_t BacklogQueueLimit::Items() noexcept { return gLimit.load(std::memory_order_relaxed); }

void BacklogQueueLimit::Set(size_t items) noexcept { gLimit.store(items, std::memory_order_relaxed); }

} // namespace ky
