#pragma once
// What the client test programs share: the built library, loaded once per
// program, and a fresh scratch folder per run.
#include "ClientLibrary.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace client {

inline ClientLibrary& Lib()
{
    static ClientLibrary library(KYNET_LIBRARY_FILE);
    return library;
}

// <temp>/<prefix>_<pid>, emptied and made again.
inline std::filesystem::path FreshScratchDir(const std::string& prefix)
{
    std::filesystem::path d = std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

// The record that opens a zone on a node at COM<comPort>: serial, 115200
// baud, the link kept open between calls.
inline CVCommMethod SerialMethod(uint8_t comPort)
{
    CVCommMethod m{};
    m.settingType = 1;
    m.baud = 115200;
    m.utilityString = "";
    m.keepLinkOpen = 1;
    m.comID = comPort;
    return m;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unread.
inline long StatusKilobytes(const char* field)
{
    const std::string format = std::string(field) + ": %ld";
    std::FILE* f = std::fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, format.c_str(), &kb) == 1) break;
    if (f != nullptr) std::fclose(f);
    return kb;
}

} // namespace client
