#include "modules/Utility.h"

#include <cerrno>
#include <cstring>

namespace corvane::Utility {

std::string SystemErrorText(int32_t code) {
    char buffer[128] = {};
    // GNU strerror_r: the text may be static instead of in buffer.
    std::string text = strerror_r(code, buffer, sizeof buffer);
    if (text.rfind("Unknown error", 0) == 0) return "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text.size() > 2 ? text : "";
}

int32_t LastSystemError() { return errno; }

} // namespace corvane::Utility
