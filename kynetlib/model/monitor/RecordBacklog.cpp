#include "model/monitor/RecordBacklog.h"

#include "AsyncRecordOps.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <cinttypes>

namespace ky {

void RecordBacklog::PushCopy(const CVAsyncData& record) noexcept
{
    const uint64_t weight = std::max<uint64_t>(LostUpdatesWarning::CountIn(&record), 1);
    try {
        AsyncRecordPtr copy(CVAsyncDataClone(record));
        if (copy) Push(std::move(copy), weight);
    } catch (...) {
        CountLost(weight);
    }
}

void RecordBacklog::TraceLost(uint64_t count) const
{
    Ky_Debug(1, "%s: %" PRIu64 " updates lost (no memory to queue them)\n", owner_, count);
}

} // namespace ky
