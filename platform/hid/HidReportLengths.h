#pragma once
// Report lengths of a HID device in bytes, the report ID byte included, as the
// device's report descriptor declares them. 0 means no such report.
#include <cstdint>

namespace plat {

struct HidReportLengths {
    uint16_t input = 0;
    uint16_t output = 0;
    uint16_t feature = 0;
};

} // namespace plat
