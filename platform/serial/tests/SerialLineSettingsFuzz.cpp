// A serial port's set-up text, any bytes: a refused text leaves the settings
// as they were; a taken one is the same as its clauses taken one by one, and
// what it gives is within the fields' ranges and turns into a termios record
// of its data bits.
#include "serial/SerialLineSettings.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plat::SerialLineSettings;

bool Same(const SerialLineSettings& a, const SerialLineSettings& b)
{
    return a.baud == b.baud && a.parity == b.parity && a.dataBits == b.dataBits && a.stopBits == b.stopBits &&
           a.outXonXoff == b.outXonXoff && a.inXonXoff == b.inXonXoff && a.outCtsFlow == b.outCtsFlow &&
           a.outDsrFlow == b.outDsrFlow && a.dtr == b.dtr && a.rts == b.rts && a.xonChar == b.xonChar &&
           a.xoffChar == b.xoffChar;
}

std::vector<std::string_view> Clauses(std::string_view text)
{
    std::vector<std::string_view> clauses;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        size_t end = pos;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (end > pos) clauses.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return clauses;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SerialLineSettings before;
    if (size > 0) before.SetFlowControl(data[0] % 3);
    SerialLineSettings whole = before;
    const bool taken = whole.Parse(text);
    if (!taken) {
        if (!Same(whole, before)) __builtin_trap();
    } else {
        SerialLineSettings stepwise = before;
        for (std::string_view clause : Clauses(text))
            if (!stepwise.Parse(clause)) __builtin_trap();
        if (!Same(stepwise, whole)) __builtin_trap();
        if (whole.baud == 0 || whole.dataBits < 5 || whole.dataBits > 8) __builtin_trap();
    }
    // A text is refused as a whole when one of its clauses is.
    bool everyClause = !Clauses(text).empty();
    for (std::string_view clause : Clauses(text)) {
        SerialLineSettings one;
        everyClause = everyClause && one.Parse(clause);
    }
    if (everyClause != taken) __builtin_trap();
    termios t;
    std::memset(&t, 0, sizeof t);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    if (whole.ToTermios(t) && (t.c_cflag & CSIZE) != kSizes[whole.dataBits - 5]) __builtin_trap();
    return 0;
}
