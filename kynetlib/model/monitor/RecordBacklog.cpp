#include "model/monitor/RecordBacklog.h"

#include "AsyncRecordOps.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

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
    // A notice, whatever the trace level: the client must be able to read
    // that updates were lost, not only a developer who turned tracing on.
    char line[160];
    std::snprintf(line, sizeof line, "%s: %" PRIu64 " updates lost (no memory to queue them)", owner_, count);
    try {
        DiagnosticLogs::WriteDebugNotice(line);
    } catch (...) {
        // Not even the line could be had: the warning record still tells it.
    }
}

} // namespace ky
