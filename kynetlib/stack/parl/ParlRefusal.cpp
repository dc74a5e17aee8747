#include "ParlRefusal.h"

#include "ParlParse.h"

#include <cctype>
#include <vector>

namespace ky {

namespace {

char Upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

} // namespace

bool ParlRefusal::AloneOnItsLine(size_t k) const
{
    const size_t start = echo.size() - k;
    return start == 0 || echo[start - 1] == '\r' || echo[start - 1] == '\n';
}

size_t ParlRefusal::Echoed(const std::string& text, uint64_t writtenAt) const
{
    const size_t n = text.size();
    if (n == 0)
        return 0;
    // The parser's result at each character of the text, read from its start.
    std::vector<int32_t> results(n);
    ParlParse parser;  // its own scratch record: only the results matter here
    parser.Reset();
    for (size_t k = 0; k < n; ++k)
        results[k] = parser.Parse(static_cast<uint8_t>(text[k]));
    // border[k]: the longest beginning of the text shorter than k that also
    // ends its first k characters.
    std::vector<size_t> border(n + 1, 0);
    for (size_t k = 1, b = 0; k < n; ++k) {
        while (b > 0 && Upper(text[k]) != Upper(text[b]))
            b = border[b];
        if (Upper(text[k]) == Upper(text[b]))
            ++b;
        border[k + 1] = b;
    }
    // The longest beginning of the text that ends the echo: only the last
    // characters can hold it.
    size_t matched = 0;
    for (size_t i = echo.size() > n ? echo.size() - n : 0; i < echo.size(); ++i) {
        while (matched > 0 && (matched == n || Upper(echo[i]) != Upper(text[matched])))
            matched = border[matched];
        if (Upper(echo[i]) == Upper(text[matched]))
            ++matched;
    }
    if (matched == n)
        matched = border[n];
    // Every beginning that ends the echo, longest first.
    for (size_t k = matched;; k = border[k]) {
        const int32_t result = results[k];
        const bool markFits = mark == 'X' ? result == ParlParse::kComplete || result == ParlParse::kCancelled
                                          : result == ParlParse::kError || k > 1 || (k == 1 && AloneOnItsLine(k));
        if (markFits && began + (echo.size() - k) >= writtenAt)
            return k + 1;
        if (k == 0)
            return 0;
    }
}

} // namespace ky
