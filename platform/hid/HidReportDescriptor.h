#pragma once
// Reads the report lengths out of a HID report descriptor, the way the
// operating system's capability query states them: per direction, the longest
// report in whole bytes plus one byte for the report ID (which is there even
// when the device numbers no reports).
#include <cstddef>
#include <cstdint>

#include "hid/HidReportLengths.h"

namespace plat {

class HidReportDescriptor {
public:
    // False, with lengths all 0, when the descriptor is empty or malformed
    // (an item running past the end, report ID 0, unbalanced collections, a
    // pop without a push, a report longer than 65534 bytes).
    static bool Parse(const uint8_t* data, size_t size, HidReportLengths& lengths);
};

} // namespace plat
