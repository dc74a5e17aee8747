#pragma once
// An IPv4 address and port as the links are given them: the address as
// dotted-decimal text (no name lookup), the port as a number.
#include <cstdint>

namespace plat {

struct Ipv4Address {
    static constexpr uint32_t kNone = 0xFFFFFFFFu; // what text that is no address gives

    // Dotted-decimal text to a host-order address; kNone for anything else
    // (and for "255.255.255.255" itself, as the classic conversion does).
    static uint32_t Parse(const char* text);

    uint32_t address = kNone; // host order
    uint16_t port = 0;
};

} // namespace plat
