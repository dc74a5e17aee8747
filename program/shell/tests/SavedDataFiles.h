#pragma once
// What the save tests share about the data files the program writes.
#include "TindrelRun.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace tdl::test {

// A data file the program wrote earlier (testdata/datafiles).
inline std::string SavedFixture(const std::string& name) {
    return TindrelRun::ReadFile(std::filesystem::path(TINDREL_TESTDATA_DIR) / "datafiles" / name);
}

// The file's text with its creation time as the fixtures hold it ("STAMP").
inline std::string WithoutCreationTime(const std::string& text) {
    static const std::regex stamp("lastModified=\"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\"");
    return std::regex_replace(text, stamp, "lastModified=\"STAMP\"", std::regex_constants::format_first_only);
}

// Every entry of the folder, hidden ones included, sorted.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tdl::test
