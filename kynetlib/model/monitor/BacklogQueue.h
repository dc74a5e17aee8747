#pragma once
// The queue between two threads of the notification path (a translator's
// packet and record queues, a Java bridge's queue, the dispatch centre's
// queue) that never loses an item without counting it. It has no bound; an
// item that cannot be queued (memory for the backlog ran out) is dropped and
// counted, and the count travels with the next item queued after it, so that
// the consumer learns of the gap exactly where it is: Take gives each item
// with the losses counted before it, and once the queue is empty the losses
// counted after the last item (without an item). Nothing is lost unseen.
//
// An item costs the queue its own size plus 8 bytes for the count, in
// blocks of 512 bytes or less (one allocation per block).
//
// Tests may set a limit (BacklogQueueLimit::Set): every queue then holds at
// most that many items and treats one more as memory that ran out, so that a
// real burst overflows a backlog without exhausting the machine's memory.
// Nothing in the library sets it.
//
// Threads: any; one lock per queue, held only to append, take or count.
#include "stack/core/CriticalSection.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace ky {

class BacklogQueueLimit {
public:
    // The items a queue may hold: a test's limit, or no limit.
    static size_t Items() noexcept;
    // For tests: the limit of every queue from now on (SIZE_MAX: none).
    static void Set(size_t items) noexcept;
};

template <typename T>
class BacklogQueue {
public:
    struct Entry {
        T item;
        uint64_t lostBefore = 0;  // items lost between the one before and this one
    };

    BacklogQueue() = default;
    BacklogQueue(const BacklogQueue&) = delete;
    BacklogQueue& operator=(const BacklogQueue&) = delete;

    // Appends the item; when it cannot be queued it is dropped (destroyed) and
    // counted as `weight` items lost. Never throws; false when dropped.
    bool Push(T item, uint64_t weight = 1) noexcept
    {
        std::lock_guard<CriticalSection> hold(lock_);
        // A test's limit stands for memory that ran out; it throws nothing,
        // so it needs no exception support of the host (a JVM).
        if (queue_.size() < BacklogQueueLimit::Items()) {
            try {
                queue_.push_back(Entry{std::move(item), lost_});
                lost_ = 0;
                return true;
            } catch (...) {
            }
        }
        lost_ += weight;
        return false;
    }

    // Counts n items lost before whatever is queued next.
    void CountLost(uint64_t n) noexcept
    {
        if (n == 0) return;
        std::lock_guard<CriticalSection> hold(lock_);
        lost_ += n;
    }

    // The front item and the losses counted before it; with the queue empty,
    // the losses counted since the last item (item then empty). False when
    // there is neither. Never throws.
    bool Take(std::optional<T>& item, uint64_t& lostBefore) noexcept
    {
        item.reset();
        lostBefore = 0;
        std::lock_guard<CriticalSection> hold(lock_);
        if (queue_.empty()) {
            lostBefore = std::exchange(lost_, 0);
            return lostBefore > 0;
        }
        item.emplace(std::move(queue_.front().item));
        lostBefore = queue_.front().lostBefore;
        queue_.pop_front();
        return true;
    }

    size_t Size() const
    {
        std::lock_guard<CriticalSection> hold(lock_);
        return queue_.size();
    }

    // Drops every item, each destroyed outside the lock, and forgets the
    // losses. Allocates nothing: it is safe when memory has run out (a
    // monitor removed then).
    void Clear() noexcept
    {
        for (;;) {
            std::optional<T> item;  // destroyed after the lock is let go
            std::lock_guard<CriticalSection> hold(lock_);
            lost_ = 0;
            if (queue_.empty()) return;
            item.emplace(std::move(queue_.front().item));
            queue_.pop_front();
        }
    }

private:
    mutable CriticalSection lock_;
    std::deque<Entry> queue_;
    uint64_t lost_ = 0;  // lost after the last item queued
};

} // namespace ky
