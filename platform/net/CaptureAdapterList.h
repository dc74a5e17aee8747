#pragma once
// The adapters the packet-capture library can open: name, description and
// the netmask of each adapter's first address.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct CaptureAdapter {
    std::string name;
    std::string description; // empty when the library gives none
    bool hasNetmask = false;  // the first address carries an IPv4 netmask
    uint32_t netmask = 0;     // host order
};

class CaptureAdapterList {
public:
    // Reads the library's list now. False (and an empty list) when the
    // library cannot list adapters; `error` then holds its text.
    static bool Read(std::vector<CaptureAdapter>& adapters, std::string* error = nullptr);
};

} // namespace plat
