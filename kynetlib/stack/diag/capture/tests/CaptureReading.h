#pragma once
// Test support: reads a capture file as a packet analyser would, without the
// library. The layout walk says how many whole records follow the global
// header and how many bytes of an incomplete last record remain; Tshark runs
// the installed analyser on the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace capture_reading {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t LE32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

struct Layout {
    bool header = false;     // the 24-byte global header with the magic number
    size_t records = 0;      // whole records behind it
    size_t wholeBytes = 0;   // bytes up to the end of the last whole record
    size_t tailBytes = 0;    // bytes of an incomplete last record
};

inline Layout Walk(const Bytes& file)
{
    Layout layout;
    if (file.size() < 24 || LE32(file, 0) != 0xA1B2C3D4) return layout;
    layout.header = true;
    size_t at = 24;
    while (at < file.size()) {
        if (file.size() - at < 16) break;
        const uint32_t length = LE32(file, at + 8);
        if (length != LE32(file, at + 12) || file.size() - at - 16 < length) break;
        at += 16 + length;
        ++layout.records;
    }
    layout.wholeBytes = at;
    layout.tailBytes = file.size() - at;
    return layout;
}

inline bool TsharkInstalled() { return std::system("command -v tshark >/dev/null 2>&1") == 0; }

struct TsharkResult {
    int status = -1;                  // tshark's exit status
    std::vector<std::string> lines;   // one per packet read: the fields asked for
    std::string errors;               // what it said on its error output
};

// Runs "tshark -r <file> -T fields" with the fields given (comma-separated
// on each line); `scratch` is a folder for its output.
inline TsharkResult Tshark(const std::filesystem::path& file, const std::string& fields,
                           const std::filesystem::path& scratch)
{
    const std::filesystem::path out = scratch / "tshark.out", err = scratch / "tshark.err";
    std::string command = "tshark -n -r '" + file.string() + "' -T fields -E separator=,";
    size_t start = 0;
    while (start <= fields.size()) {
        const size_t comma = fields.find(',', start);
        const std::string field = fields.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        command += " -e " + field;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    command += " > '" + out.string() + "' 2> '" + err.string() + "'";
    TsharkResult result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream lines(out);
    for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
    std::ifstream errors(err);
    result.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return result;
}

}  // namespace capture_reading
