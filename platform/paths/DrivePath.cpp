#include "paths/DrivePath.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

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
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    fs::path root = DriveRoot();
    if (letter != 'c') {
        root = root.parent_path() / std::string(1, letter);
    }
    std::string rest = text.substr(2);
    while (!rest.empty() && rest.front() == '/')
        rest.erase(rest.begin());
    fs::path mapped = root / rest;
    std::error_code ec;
    if (mapped.has_parent_path())
        fs::create_directories(mapped.parent_path(), ec);
    return mapped;
}

} // namespace plat
