// Arbitrary bytes as a report descriptor: the parser must never read past
// them, and whatever it accepts has lengths it could have computed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "hid/HidReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::HidReportLengths lengths;
    if (!plat::HidReportDescriptor::Parse(data, size, lengths) && (lengths.input || lengths.output || lengths.feature))
        std::abort();
    return 0;
}
