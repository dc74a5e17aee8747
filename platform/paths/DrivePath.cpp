#include "paths/DrivePath.h"

#include "text/TextCase.h"

#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace plat {

namespace fs = std::filesystem;

fs::path DrivePath::DriveRoot()
{
    fs::path root;
    if (const char* c = std::getenv("CORVANE_DRIVE_C"); c && *c) {
        root = c;
    } else if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
        root = fs::path(state) / "corvane" / "c";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        root = fs::path(home) / ".local" / "state" / "corvane" / "c";
    } else {
        root = fs::temp_directory_path() / "corvane" / "c";
    }
    std::error_code ec;
    fs::create_directories(root, ec);
    return root;
}

bool DrivePath::HasDriveLetter(std::string_view path)
{
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

fs::path DrivePath::Map(std::string_view windowsPath)
{
    std::string text(windowsPath);
    for (char& ch : text)
        if (ch == '\\')
            ch = '/';
    if (!HasDriveLetter(text))
        return fs::path(text);

    // Only drive C is mapped; other letters land in a sibling folder so that
    // they never collide with it.
    char letter = LowerChar(text[0]);
    fs::path root = DriveRoot();
    if (letter != 'c') {
        root = root.parent_path() / std::string(1, letter);
    }
    // As Windows reads the rest: "." is dropped and ".." goes up one folder,
    // but never above the drive root, so no path leaves it.
    const std::string rest = text.substr(2);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t slash = rest.find('/', start);
        if (slash == std::string::npos)
            slash = rest.size();
        const std::string part = rest.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    fs::path mapped = root;
    for (const std::string& part : parts)
        mapped /= part;
    if (!parts.empty() && rest.back() == '/')
        mapped /= ""; // a folder named with its trailing separator keeps it
    std::error_code ec;
    if (mapped.has_parent_path())
        fs::create_directories(mapped.parent_path(), ec);
    return mapped;
}

} // namespace plat
