#include "model/monitor/BacklogQueue.h"

#include <cstdlib>
#include <limits>

namespace ky {

size_t BacklogQueueLimit::Items()
{
    static const size_t limit = [] {
        const char* text = std::getenv(kVariable);
        if (text == nullptr || *text == '\0') return std::numeric_limits<size_t>::max();
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text, &end, 10);
        if (*end != '\0') return std::numeric_limits<size_t>::max();
        return static_cast<size_t>(value);
    }();
    return limit;
}

} // namespace ky
