#pragma once
// What the client test programs share: the built library, loaded once per
// program, and a fresh scratch folder per run.
#include "ClientLibrary.h"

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

} // namespace client
