#include "ParlRefusal.h"

#include "ParlParse.h"

#include <cctype>

namespace ky {

bool ParlRefusal::Refuses(const std::string& text) const
{
    if (echo.size() >= text.size())
        return false;
    ParlParse parser;  // its own scratch record: only the results matter here
    parser.Reset();
    int32_t result = ParlParse::kInProgress;
    for (size_t i = 0; i <= echo.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (i < echo.size() && std::toupper(c) != std::toupper(static_cast<unsigned char>(echo[i])))
            return false;
        result = parser.Parse(c);
    }
    if (mark == 'X')
        return result == ParlParse::kComplete || result == ParlParse::kCancelled;
    return result == ParlParse::kError || !echo.empty();
}

} // namespace ky
