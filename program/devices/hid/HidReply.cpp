/*
 * Matches an input report to the read request it should answer, and turns its bytes into a packet
 * whose length fields have been checked.
 */
#include "devices/hid/HidReply.h"

#include <cstddef>

namespace tdl {

namespace {
constexpr int kAddressEnd = 5; // report ID byte + 4 address bytes
constexpr int kPacketHeader = 5;
} // namespace

bool HidReply::AddressMatches(const std::vector<uint8_t>& request, const std::vector<uint8_t>& report,
                              int received) {
    if (received < kAddressEnd || static_cast<std::size_t>(received) > report.size() || request.size() < kAddressEnd)
        return false;
    for (int i = 1; i < kAddressEnd; ++i)
        if (request[i] != report[i]) return false;
    return true;
}

bool HidReply::Parse(const std::vector<uint8_t>& report, int received, int wanted, I2CPacket& packet) {
    if (received < 1 + kPacketHeader || static_cast<std::size_t>(received) > report.size() || received - 1 > 0x7FFF)
        return false;
    I2CPacket reply;
    if (!reply.CreatePacket({report.begin() + 1, report.begin() + received}, static_cast<int16_t>(received - 1)))
        return false;
    const int count = reply.dataSize();
    // A report of 8 received bytes leaves 7 for the packet, so a count of 3 gives 5 + 3 > 7 and is
    // refused. The caller's packet is assigned only after the last check.
    if (count > wanted || kPacketHeader + count > reply.size()) return false;
    packet = std::move(reply);
    return true;
}

} // namespace tdl
