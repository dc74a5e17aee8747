#pragma once
// The notification records waiting for one consumer thread (a translator's
// records, a Java bridge's, the dispatch centre's): a BacklogQueue of
// compact copies that tells, in their place, the updates it could not
// queue. A status update behind a slow consumer costs its compact copy (44
// bytes and 2 per list entry kept, in one allocation of the heap, which
// adds 8 and rounds up to 16) and 16 bytes of the queue: at most 84 bytes
// and 2 per entry, 96 bytes for a status update of four switches.
//
// Threads: as BacklogQueue; DeliverNext on the consumer thread only.
#include "model/monitor/BacklogQueue.h"
#include "model/monitor/CompactRecord.h"
#include "model/monitor/LostUpdatesWarning.h"

#include <cstdint>
#include <optional>

namespace ky {

class RecordBacklog : public BacklogQueue<CompactRecord> {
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
    // came after the last record. The record handed over lives until the
    // next call. False when nothing was waiting. Neither the record, the
    // warning nor the notice allocates; a notice that cannot be written
    // adds its count to the next one, so the notices' counts add up to the
    // warnings' counts.
    template <typename Deliver>
    bool DeliverNext(Deliver&& deliver)
    {
        std::optional<CompactRecord> record;
        uint64_t lost = 0;
        if (!Take(record, lost)) return false;
        if (lost > 0) {
            TraceLost(lost);
            const LostUpdatesWarning warning(lost);
            deliver(warning.Record());
        }
        if (record) deliver(record->Expand(expanded_));
        return true;
    }

private:
    void TraceLost(uint64_t count) noexcept;

    const char* const owner_;
    uint64_t untraced_ = 0;  // lost, not yet in a notice (consumer thread only)
    CompactRecord::Expanded expanded_;  // the record being delivered (consumer thread only)
};

} // namespace ky
