#pragma once
// Outputs of a unit-test run that a test can read back: the report lines and
// the failure stream as lists of lines, and a scratch drive root.
#include "selftest/IReportWindow.h"
#include "selftest/TextStream.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tdl::test {

struct LineWindow : IReportWindow {
    std::vector<std::string> lines;
    void AddReportLine(const std::string& line) override { lines.push_back(line); }
};

struct LineStream : TextStream {
    std::vector<std::string> lines;
    void WriteLine(const std::string& line) override { lines.push_back(line); }
};

// A temporary folder that stands for drive C while it lives.
class ScratchDrive {
public:
    ScratchDrive() {
        std::string pattern = (std::filesystem::temp_directory_path() / "selftest_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        ::setenv("CORVANE_DRIVE_C", (root_ / "c").c_str(), 1);
        std::filesystem::create_directories(root_ / "c");
    }
    ~ScratchDrive() {
        ::unsetenv("CORVANE_DRIVE_C");
        std::error_code ec;
        std::filesystem::permissions(root_ / "c", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path Root() const { return root_; }
    std::filesystem::path C() const { return root_ / "c"; }

private:
    std::filesystem::path root_;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// CR LF separated lines, without the last empty one.
inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    const std::string text = ReadText(path);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A program folder with the shipped init file, changed by `edit` when given.
inline void CopyInitFile(const std::filesystem::path& folder, const std::string& remove = {}) {
    std::string text = ReadText(std::filesystem::path(TINDREL_BIN_DIR) / "Tindrel.xml");
    if (!remove.empty()) {
        const auto at = text.find(remove);
        if (at == std::string::npos) throw std::runtime_error("not in the init file: " + remove);
        text.erase(at, remove.size());
    }
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Tindrel.xml", std::ios::binary) << text;
}

} // namespace tdl::test
