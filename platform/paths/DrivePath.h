#pragma once
// Fixed Windows paths ("c:\kyDebug.txt", "c:/kynet_log.acp") mapped onto a
// folder of this machine. The drive root is $CORVANE_DRIVE_C when set, else
// $XDG_STATE_HOME/corvane/c (~/.local/state/corvane/c), created on demand.
#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

class DrivePath {
public:
    // The folder that stands for "c:\"; created when missing.
    static std::filesystem::path DriveRoot();

    // Maps a path text to a path of this machine. "c:\a\b.txt" and "C:/a/b.txt"
    // become DriveRoot()/a/b.txt (parent folders created); "." and ".." are
    // resolved as Windows does, ".." stopping at the drive root ("c:\..\x"
    // is DriveRoot()/x). A text without a drive letter keeps its meaning,
    // with backslashes taken as separators.
    static std::filesystem::path Map(std::string_view windowsPath);

    // True when the text starts with a drive letter and a colon.
    static bool HasDriveLetter(std::string_view path);
};

} // namespace plat
