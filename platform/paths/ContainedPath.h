#pragma once
// Names read from files (an init file's help-tip and picture names) that must
// stay inside the folder they belong to: a name that climbs out with "..", or
// an absolute path elsewhere, is refused. The check is on the text ("." and
// ".." resolved), so a missing file is judged the same as an existing one.
#include <filesystem>
#include <optional>

namespace plat {

class ContainedPath {
public:
    // `path` (absolute, or relative to the current folder) made absolute and
    // normal when it lies inside `folder` (the folder itself does not
    // count); nothing when it lies elsewhere. Give a name taken in a base
    // folder as base / name: an absolute name then stays as it is.
    static std::optional<std::filesystem::path> Inside(const std::filesystem::path& folder,
                                                       const std::filesystem::path& path);
};

} // namespace plat
