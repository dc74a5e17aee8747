#pragma once
// The notification records waiting for one consumer thread (a translator's
// records, a Java bridge's, the dispatch centre's): a BacklogQueue of owned
// records that tells, in their place, the updates it could not queue.
//
// Threads: as BacklogQueue; DeliverNext on the consumer thread only.
#include "model/monitor/AsyncRecordDeleter.h"
#include "model/monitor/BacklogQueue.h"
#include "model/monitor/LostUpdatesWarning.h"

#include <cstdint>
#include <optional>

namespace ky {

class RecordBacklog : public BacklogQueue<AsyncRecordPtr> {
public:
    // owner: names the consumer in the trace of a loss.
    explicit RecordBacklog(const char* owner) : owner_(owner) {}

    // Queues a copy of the record (one that no monitor can be given, of an
    // unknown data type, is ignored). A copy that cannot be made or queued
    // is counted: one update, or for a loss warning the updates it tells
    // of. Never throws.
    void PushCopy(const CVAsyncData& record) noexcept;

    // Hands deliver(const CVAsyncData*) the next record, after a
    // LostUpdatesWarning for the updates lost before it (and a notice in the
    // debug trace, whatever its level), or only that warning when the losses
    // came after the last record. False when nothing was waiting. Neither
    // the warning nor the notice allocates; a notice that cannot be written
    // adds its count to the next one, so the notices' counts add up to the
    // warnings' counts.
    template <typename Deliver>
    bool DeliverNext(Deliver&& deliver)
    {
        std::optional<AsyncRecordPtr> record;
        uint64_t lost = 0;
        if (!Take(record, lost)) return false;
        if (lost > 0) {
            TraceLost(lost);
            const LostUpdatesWarning warning(lost);
            deliver(warning.Record());
        }
        if (record) deliver(record->get());
        return true;
    }

private:
    void TraceLost(uint64_t count) noexcept;

    const char* const owner_;
    uint64_t untraced_ = 0;  // lost, not yet in a notice (consumer thread only)
};

} // namespace ky
