#pragma once
// The record that tells a monitor's callbacks and handlers how many updates
// the library could not queue for them (memory for the backlog ran out): an
// error record, error type 1 (Warning), with the fields of a core warning
// report (refinement 0 = core protocol class, class 1 = warning severity,
// code 1 = the core protocol's buffer-overflow warning), header to 0,
// from 0, class 0, version 0, and the message "<count> updates lost: no
// memory to queue them" (PDU length counts the terminator). It is delivered
// where the updates are missing: after the last update before the gap,
// before the first one after it.
//
// Built in place, without allocating: it must go out when memory is short.
// A sink that keeps it copies it during the call.
#include "CVAsyncData.h"
#include "CVAsyncError.h"

#include <cstdint>

namespace ky {

class LostUpdatesWarning {
public:
    static constexpr uint32_t kErrorType = 1;   // CVAsyncErrorType Warning
    static constexpr uint32_t kRefinement = 0;  // core protocol class
    static constexpr uint32_t kClass = 1;       // warning severity
    static constexpr uint32_t kCode = 1;        // core warning: buffer overflow

    explicit LostUpdatesWarning(uint64_t count);
    LostUpdatesWarning(const LostUpdatesWarning&) = delete;
    LostUpdatesWarning& operator=(const LostUpdatesWarning&) = delete;

    const CVAsyncData* Record() const { return &data_; }

    // The count a record of this kind tells; 0 for any other record.
    static uint64_t CountIn(const CVAsyncData* record);

private:
    CVAsyncHeader header_;
    CVAsyncError error_;
    CVAsyncData data_;
};

} // namespace ky
