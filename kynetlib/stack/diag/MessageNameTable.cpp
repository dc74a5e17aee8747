/*
 * Keeps a process-wide map from 32-bit codes to names, read from a text file. A load parses the
 * file into a map of its own and takes the lock only to publish it, and only while the shared
 * table is still empty; lookups copy a name out under the same lock. The remembered path is
 * separate state: it also changes on a load that leaves the table as it was.
 */
#include "stack/diag/MessageNameTable.h"

#include "paths/DrivePath.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace ky {

namespace {

struct State {
    std::mutex mutex;
    std::map<uint32_t, std::string> names;
    std::string path;  // empty: none remembered
};

State& TheState()
{
    static State* state = new State;  // never destroyed: used until exit
    return *state;
}

// "code name": the code in hexadecimal, white space, then the rest of the line.
bool ParseLine(const std::string& line, uint32_t& code, std::string& name)
{
    size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    const char* start = line.c_str() + i;
    char* end = nullptr;
    // strtoull accepts an optional 0x prefix and returns its maximum on overflow, so a number too
    // long for 64 bits also fails the 32-bit check.
    const unsigned long long value = std::strtoull(start, &end, 16);
    if (end == start || value > 0xFFFFFFFFull)
        return false;
    i += size_t(end - start);
    // The number must end at white space or the line's end: "12G4 x" is rejected, not read as
    // 0x12.
    if (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        return false;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    // A code with nothing after it is accepted and gets an empty name.
    name = line.substr(i, MessageNameTable::kMaxNameLength);
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
        name.pop_back();
    code = uint32_t(value);
    return true;
}

} // namespace

bool MessageNameTable::LoadMessageFile(const char* path)
{
    State& state = TheState();
    if (path == nullptr) {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.path = kDefaultPath;
        return false;
    }
    // Only a regular file loads: a folder would open and read as empty.
    const std::string mapped = plat::DrivePath::Map(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(mapped, error))
        return false;
    std::ifstream file(mapped);
    if (!file)
        return false;

    std::map<uint32_t, std::string> names;
    std::string line;
    while (std::getline(file, line)) {
        uint32_t code;
        std::string name;
        if (ParseLine(line, code, name))
            names.emplace(code, std::move(name));  // the first name of a code wins
    }

    std::lock_guard<std::mutex> guard(state.mutex);
    state.path = path;
    // A file without usable entries leaves the table empty, so a later load can still fill it.
    if (state.names.empty())
        state.names = std::move(names);
    return true;
}

std::optional<std::string> MessageNameTable::Lookup(uint32_t code)
{
    State& state = TheState();
    std::lock_guard<std::mutex> guard(state.mutex);
    auto entry = state.names.find(code);
    if (entry == state.names.end())
        return std::nullopt;
    // The copy is made before the guard releases the lock.
    return entry->second;
}

std::string MessageNameTable::CurrentPath()
{
    State& state = TheState();
    std::lock_guard<std::mutex> guard(state.mutex);
    return state.path.empty() ? std::string(kDefaultPath) : state.path;
}

void MessageNameTable::ResetForTest()
{
    State& state = TheState();
    std::lock_guard<std::mutex> guard(state.mutex);
    state.names.clear();
    state.path.clear();
}

} // namespace ky
