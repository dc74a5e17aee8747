#pragma once
// The hardware (MAC) address of a network adapter, as the operating system
// reports it.
#include <array>
#include <cstdint>
#include <string>

namespace plat {

using MacAddress = std::array<uint8_t, 6>;

// False when the adapter is unknown or has no hardware address of 6 bytes.
bool ReadHardwareAddress(const std::string& adapter, MacAddress& address);

} // namespace plat
