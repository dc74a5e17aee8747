#include "file/HeldFile.h"

#include "KillChild.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {
namespace {

using plat::testing::TempFolder;

// A process that holds the file until it is killed.
class Holder {
public:
    explicit Holder(const fs::path& path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            HeldFile held(path);
            const char answer = held.Held() ? 'h' : 'n';
            (void)!::write(ready[1], &answer, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        if (::read(ready[0], &answer_, 1) != 1)
            answer_ = 0;
        ::close(ready[0]);
    }
    ~Holder() { Kill(); }

    bool Holds() const { return answer_ == 'h'; }
    // True when the holder died of the kill (and of nothing else).
    bool Kill()
    {
        const bool killed = plat::testing::KillChild(pid_);
        pid_ = -1;
        return killed;
    }

private:
    pid_t pid_ = -1;
    char answer_ = 0;
};

// A file held by a running process stays, by this process as by another;
// once the holder is gone, however it went, the file can be removed.
TEST(HeldFileTest, AFileIsRemovedOnlyWhenNoRunningProcessHoldsIt)
{
    TempFolder folder;
    const fs::path other = folder.Path() / "held-by-another";
    const fs::path own = folder.Path() / "held-here";
    std::ofstream(other) << "x";
    std::ofstream(own) << "x";

    Holder holder(other);
    ASSERT_TRUE(holder.Holds());
    auto held = std::make_unique<HeldFile>(own);
    ASSERT_TRUE(held->Held());
    EXPECT_FALSE(HeldFile::RemoveUnlessHeld(other));
    EXPECT_FALSE(HeldFile::RemoveUnlessHeld(own));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(own));
    // Nobody else can hold it meanwhile.
    EXPECT_FALSE(HeldFile(other).Held());

    ASSERT_TRUE(holder.Kill());
    held.reset();
    EXPECT_TRUE(HeldFile::RemoveUnlessHeld(other));
    EXPECT_TRUE(HeldFile::RemoveUnlessHeld(own));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_FALSE(fs::exists(own));
}

// Only regular files are held or removed: a link (even to a file nobody
// holds), a folder and a missing name stay as they are.
TEST(HeldFileTest, OnlyRegularFilesAreHeldOrRemoved)
{
    TempFolder folder;
    const fs::path file = folder.Path() / "file";
    std::ofstream(file) << "x";
    const fs::path link = folder.Path() / "link";
    fs::create_symlink(file.filename(), link);
    const fs::path subfolder = folder.Path() / "folder";
    fs::create_directory(subfolder);
    for (const fs::path& path : {link, subfolder, folder.Path() / "missing"}) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_FALSE(HeldFile(path).Held());
        EXPECT_FALSE(HeldFile::RemoveUnlessHeld(path));
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_directory(subfolder));
    EXPECT_TRUE(fs::exists(file));
}

} // namespace
} // namespace plat
