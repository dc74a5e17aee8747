#include "file/AtomicFile.h"
#include "file/FileOps.h"

#include "WriteFailureTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace plat {
namespace {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "atomic_file_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The system's calls, with the name of each call noted in order.
class RecordingFileOps : public FileOps {
public:
    RecordingFileOps() : previous_(FileOps::Replace(this)) {}
    ~RecordingFileOps() override { FileOps::Replace(previous_); }
    std::vector<std::string> calls;

    int MakeTemporary(char* pattern) override { return Note("mkstemp", FileOps::MakeTemporary(pattern)); }
    ssize_t Write(int fd, const void* b, size_t n) override { return Note("write", FileOps::Write(fd, b, n)); }
    int Fsync(int fd) override { return Note("fsync", FileOps::Fsync(fd)); }
    int Fchmod(int fd, mode_t m) override { return Note("fchmod", FileOps::Fchmod(fd, m)); }
    int Close(int fd) override { return Note("close", FileOps::Close(fd)); }
    int Rename(const char* a, const char* b) override { return Note("rename", FileOps::Rename(a, b)); }
    int Unlink(const char* p) override { return Note("unlink", FileOps::Unlink(p)); }
    int SyncFolder(const char* p) override { return Note("fsync folder", FileOps::SyncFolder(p)); }

private:
    template <class T>
    T Note(const char* name, T result)
    {
        calls.emplace_back(name);
        return result;
    }
    FileOps* previous_;
};

TEST(AtomicFileTest, FlushesBeforeTheRenameAndTheFolderAfterIt)
{
    TempFolder folder;
    const fs::path target = folder.Path() / "data.xml";
    {
        std::ofstream out(target);
        out << "old";
    }
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    RecordingFileOps recording;
    std::string error;
    ASSERT_TRUE(AtomicFile::Save(target, "new bytes", error, 0640)) << error;
    EXPECT_EQ(recording.calls,
              (std::vector<std::string> {"mkstemp", "write", "fsync", "fchmod", "close", "rename", "fsync folder"}));
    EXPECT_EQ(ReadAllBytes(target), "new bytes");
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino); // replaced by a rename, never written in place
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST(AtomicFileTest, ANewFileGetsThePermissionsTheUmaskAllows)
{
    TempFolder folder;
    const mode_t previous = ::umask(027);
    std::string error;
    const bool saved = AtomicFile::Save(folder.Path() / "new.xml", "x", error);
    ::umask(previous);
    ASSERT_TRUE(saved) << error;
    struct stat info {};
    ASSERT_EQ(::stat((folder.Path() / "new.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u); // not the 0600 of the temporary file
}

TEST(AtomicFileTest, EveryFailingCallKeepsTheOldFile)
{
    TempFolder folder;
    ExpectOldFileKeptOnWriteFailures("AtomicFile::Save", folder.Path() / "target.bin", [&](std::string& reason) {
        return AtomicFile::Save(folder.Path() / "target.bin", std::string(4096, 'n'), reason);
    });
}

TEST(AtomicFileTest, AfterAFailedWriteNothingIsCommitted)
{
    TempFolder folder;
    const fs::path target = folder.Path() / "log.acp";
    AtomicFile file(target);
    ASSERT_TRUE(file.Open());
    {
        FailingFileOps failing(FailingFileOps::Call::Write);
        EXPECT_FALSE(file.Write(std::string(100, 'x')));
    }
    EXPECT_FALSE(file.Write("more"));
    EXPECT_FALSE(file.Commit());
    EXPECT_NE(file.Error().find("No space left on device"), std::string::npos) << file.Error();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(AtomicFileTest, AFolderThatCannotBeWrittenIsReported)
{
    std::string error;
    EXPECT_FALSE(AtomicFile::Save("/nonexistent-folder/file.xml", "x", error));
    EXPECT_NE(error.find("/nonexistent-folder"), std::string::npos) << error;
}

} // namespace
} // namespace plat
