#pragma once
// An IPv4 address and port as the links are given them: the address as
// dotted-decimal text (no name lookup), the port as a number.
#include <cstdint>

namespace plat {

struct Ipv4Address {
    static constexpr uint32_t kNone = 0xFFFFFFFFu; // what text that is no address gives

    // Dotted-decimal text to a host-order address: four numbers of 0 to 255
    // in decimal, joined by ".", with no sign, blank, leading zero or other
    // text (the text an address prints as). kNone for anything else (and for
    // "255.255.255.255" itself, as the classic conversion gives). Any thread.
    static uint32_t Parse(const char* text);

    uint32_t address = kNone; // host order
    uint16_t port = 0;
};

} // namespace plat
