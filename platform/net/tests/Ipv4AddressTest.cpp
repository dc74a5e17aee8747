#include "net/Ipv4Address.h"

#include <gtest/gtest.h>

#include <cstdio>

using plat::Ipv4Address;

// Only the text an address prints as names it: no name lookup, and none of
// the classic conversion's other forms (short, hexadecimal, octal, trailing
// text), which name another host than the operator wrote.
TEST(Ipv4AddressTest, OnlyDottedDecimalTextNamesAnAddress)
{
    const struct {
        const char* text;
        uint32_t address;
    } rows[] = {
        {"127.0.0.1", 0x7F000001u},
        {"0.0.0.0", 0u},
        {"10.20.30.40", 0x0A141E28u},
        {"255.255.255.254", 0xFFFFFFFEu},
        {"192.168.1.200", 0xC0A801C8u},
        {"255.255.255.255", Ipv4Address::kNone},
        {"192.168.001.010", Ipv4Address::kNone},
        {"0177.0.0.1", Ipv4Address::kNone},
        {"0x7f.0.0.1", Ipv4Address::kNone},
        {"127.1", Ipv4Address::kNone},
        {"2130706433", Ipv4Address::kNone},
        {"127.0.0.1 junk", Ipv4Address::kNone},
        {"127.0.0.1 ", Ipv4Address::kNone},
        {" 127.0.0.1", Ipv4Address::kNone},
        {"127.0.0.1.", Ipv4Address::kNone},
        {"127.0.0.", Ipv4Address::kNone},
        {"127..0.1", Ipv4Address::kNone},
        {"256.0.0.1", Ipv4Address::kNone},
        {"1.2.3.1000", Ipv4Address::kNone},
        {"+1.2.3.4", Ipv4Address::kNone},
        {"-1.2.3.4", Ipv4Address::kNone},
        {"localhost", Ipv4Address::kNone},
        {"", Ipv4Address::kNone},
        {nullptr, Ipv4Address::kNone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(null)");
        EXPECT_EQ(Ipv4Address::Parse(row.text), row.address);
    }
}

// Every value of every part round-trips through its text.
TEST(Ipv4AddressTest, EveryPartValueRoundTrips)
{
    for (uint32_t value = 0; value < 256; ++value) {
        for (int part = 0; part < 4; ++part) {
            uint8_t bytes[4] = {10, 1, 2, 3};
            bytes[part] = static_cast<uint8_t>(value);
            char text[16];
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
            const uint32_t want = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
            EXPECT_EQ(Ipv4Address::Parse(text), want) << text;
        }
    }
}
