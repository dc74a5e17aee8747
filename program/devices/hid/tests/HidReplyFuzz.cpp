// Arbitrary bytes as the input report answering a read request: the first
// byte picks the count asked for, the rest is the report. The parser must
// never read past the report, and what it accepts must hold its data (at
// most the count asked for).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devices/hid/HidReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int wanted = data[0] % 40;
    const std::vector<uint8_t> report(data + 1, data + size);
    const std::vector<uint8_t> request{2, 1, 0, 5, 0};
    for (int received : {static_cast<int>(report.size()), static_cast<int>(report.size()) / 2}) {
        tdl::HidReply::AddressMatches(request, report, received);
        tdl::I2CPacket packet;
        if (tdl::HidReply::Parse(report, received, wanted, packet)) {
            // A reply may carry fewer bytes than asked, never more.
            if (packet.dataSize() > wanted) std::abort();
            if (packet.dataSize() > 0 && packet.data().size() != static_cast<size_t>(packet.dataSize())) std::abort();
        }
    }
    return 0;
}
