#pragma once
// A notification record (a status update or an error record, with its
// header) kept in as few bytes as it needs, for the queues where records
// wait for a consumer: the fixed fields, then each list of the update (or
// the error's message) only up to its last entry that is not zero: 44
// bytes and 2 per list entry kept for a status update (30 and 1 per byte of
// the message for an error record), instead of the 900 of a whole
// record. Expanded, it gives the record back bit for bit in every field
// (what was left out was zero).
//
// Threads: an object belongs to one thread at a time; Expand writes only
// into the buffer it is given.
#include "CVAsyncData.h"
#include "CVAsyncError.h"
#include "CVAsyncHeader.h"
#include "CVAsyncUpdate.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ky {

class CompactRecord {
public:
    // A whole record, as a consumer is handed it; the envelope points into it.
    struct Expanded {
        CVAsyncHeader header;
        CVAsyncUpdate update;
        CVAsyncError error;
        CVAsyncData data;
    };

    // Whether a record can be kept: it has a header and a payload of a
    // known data type (an update or an error record).
    static bool Keeps(const CVAsyncData& record) noexcept;

    CompactRecord() = default;
    // Copies a record that Keeps (an empty object for any other); throws
    // std::bad_alloc when memory runs out.
    explicit CompactRecord(const CVAsyncData& record);

    // Writes the record into `into` (whatever it held) and returns its
    // envelope; null for an empty object.
    const CVAsyncData* Expand(Expanded& into) const noexcept;

private:
    std::unique_ptr<uint8_t[]> bytes_;
};

} // namespace ky
