#pragma once
// Test support: a fresh folder below the system's temporary folder, removed
// with everything in it when the test is done.
#include <filesystem>
#include <string>
#include <unistd.h>

namespace plat::testing {

class TempFolder {
public:
    // `prefix` begins the folder's name, so that a leftover one tells which
    // tests made it.
    explicit TempFolder(const std::string& prefix = "plat_file_test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder()
    {
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace plat::testing
