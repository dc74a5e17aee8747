#pragma once
// Writes a Vorm configuration file of many plain nodes, for node queries over
// a file zone: node i (from 0) is "node<i>", described "Node number <i>", at
// address 0x00100000 + i.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace jvmtest {

constexpr uint32_t kFirstNodeAddress = 0x00100000;

inline bool WriteNodeFile(const std::string& path, int count)
{
    std::ofstream out(path, std::ios::trunc);
    for (int i = 0; i < count; ++i) {
        char address[16];
        std::snprintf(address, sizeof address, "0x%08X", kFirstNodeAddress + static_cast<uint32_t>(i));
        out << "declare lumeth8x8 node" << i << " \"Node number " << i << "\" " << address << "\n"
            << "    io slot 2 = 0xC020\nend declare\n\n";
    }
    out.close();
    return static_cast<bool>(out);
}

} // namespace jvmtest
