#pragma once
// Where a Windows port name "COMn" lives on this machine: the device named by
// $CORVANE_COM<n> when that is set, else /dev/ttyS<n-1>. A name that starts
// with "/" is already a path.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class ComPortName {
public:
    // The device path of port n (1-based); empty for port 0.
    static std::string Map(uint32_t n);

    // "COMn" (any case) or a path; empty when the text is neither.
    static std::string Resolve(std::string_view name);

    // The port numbers 1..count whose mapped device exists and is a terminal,
    // in ascending order. Ports in use by someone else are listed too.
    static std::vector<uint32_t> ExistingPorts(uint32_t count);

    // True when the device of port n exists and is a terminal.
    static bool Exists(uint32_t n);
};

} // namespace plat
