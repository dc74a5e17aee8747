#pragma once
// For fuzz targets whose parser reads a file by path: writes each input to
// one temporary file of the process and returns its path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline const std::string& WriteFuzzInputFile(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::string pattern = "/tmp/fuzz_input.XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        return pattern;
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    return path;
}
