#include "model/monitor/RecordBacklog.h"

#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string_view>

namespace ky {

void RecordBacklog::PushCopy(const CVAsyncData& record) noexcept
{
    if (!CompactRecord::Keeps(record)) return;
    const uint64_t weight = std::max<uint64_t>(LostUpdatesWarning::CountIn(&record), 1);
    try {
        Push(CompactRecord(record), weight);
    } catch (...) {
        CountLost(weight);
    }
}

void RecordBacklog::TraceLost(uint64_t count) noexcept
{
    // A notice, whatever the trace level: the client must be able to read
    // that updates were lost, not only a developer who turned tracing on.
    untraced_ += count;
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%s: %" PRIu64 " updates lost (no memory to queue them)",
                                owner_, untraced_);
    if (n > 0 && static_cast<size_t>(n) < sizeof line &&
        DiagnosticLogs::WriteDebugNotice(std::string_view(line, static_cast<size_t>(n))))
        untraced_ = 0;
}

} // namespace ky
