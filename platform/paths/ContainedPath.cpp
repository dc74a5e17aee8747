/*
 * Makes folder and path absolute and normal in the same way, then judges containment from the
 * relative path between them.
 */
#include "paths/ContainedPath.h"

#include <system_error>

namespace plat {

namespace fs = std::filesystem;

namespace {

fs::path Normal(const fs::path& path)
{
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec)
        full = path;
    full = full.lexically_normal();
    if (!full.has_filename() && full.has_parent_path() && full != full.root_path())
        full = full.parent_path(); // "a/b/" is the folder "a/b"
    return full;
}

} // namespace

std::optional<fs::path> ContainedPath::Inside(const fs::path& folder, const fs::path& path)
{
    const fs::path root = Normal(folder);
    const fs::path full = Normal(path);
    const fs::path relative = full.lexically_relative(root);
    // Whole components are compared: /a/bc against /a/b gives ../bc and is refused, although the
    // text starts alike.
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return std::nullopt;
    return full;
}

} // namespace plat
