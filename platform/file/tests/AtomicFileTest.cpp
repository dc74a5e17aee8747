#include "file/AtomicFile.h"
#include "file/FileOps.h"

#include "KillChild.h"
#include "TempFolder.h"
#include "WriteFailureTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace plat {
namespace {

using plat::testing::TempFolder;

// The system's calls, with the name of each call noted in order.
class RecordingFileOps : public FileOps {
public:
    RecordingFileOps() : previous_(FileOps::Replace(this)) {}
    ~RecordingFileOps() override { FileOps::Replace(previous_); }
    std::vector<std::string> calls;

    int OpenUnnamed(const char* folder, mode_t mode) override
    {
        return Note("open unnamed", FileOps::OpenUnnamed(folder, mode));
    }
    int LinkUnnamed(int fd, const char* path) override { return Note("link", FileOps::LinkUnnamed(fd, path)); }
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
    if (SupportsUnnamedFiles(folder.Path()))
        EXPECT_EQ(recording.calls, (std::vector<std::string> {"open unnamed", "write", "fsync", "fchmod", "link",
                                                               "close", "rename", "fsync folder"}));
    else
        EXPECT_EQ(recording.calls, (std::vector<std::string> {"open unnamed", "mkstemp", "write", "fsync", "fchmod",
                                                               "close", "rename", "fsync folder"}));
    EXPECT_EQ(ReadAllBytes(target), "new bytes");
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino); // replaced by a rename, never written in place
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// Every entry of the folder, hidden ones included.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// While a save writes, its file has no name in the folder, so a process
// killed in the middle of a save leaves the folder as it was.
TEST(AtomicFileTest, AKilledSaveLeavesNothingBehind)
{
    TempFolder folder;
    if (!SupportsUnnamedFiles(folder.Path()))
        GTEST_SKIP() << "the file system of " << folder.Path() << " makes no unnamed files";
    const fs::path target = folder.Path() / "data.xml";
    {
        std::ofstream out(target);
        out << "old";
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        AtomicFile file(target);
        const bool written = file.Open() && file.Write(std::string(1 << 20, 'n'));
        const char answer = written ? 'w' : 'f';
        (void)!::write(ready[1], &answer, 1);
        ::pause(); // killed here, with the file open and written
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, 'w');
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string> {"data.xml"}) << "a name while writing";
    EXPECT_TRUE(plat::testing::KillChild(child)) << "the writer ended before the kill";
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string> {"data.xml"});
    EXPECT_EQ(ReadAllBytes(target), "old");
}

// The system's calls, except that the rename kills the process: a save
// stopped between naming its file and the rename.
class KilledAtRenameFileOps : public FileOps {
public:
    KilledAtRenameFileOps() { FileOps::Replace(this); }
    int Rename(const char*, const char*) override
    {
        ::raise(SIGKILL);
        return -1;
    }
};

void MakeOld(const fs::path& path)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(11));
}

// A save killed between link and rename leaves its whole file under the
// temporary name. A later save of the same file keeps it while it is young
// (another process may be saving) and removes it once it is older than ten
// minutes; temporaries of other files and other names stay.
TEST(AtomicFileTest, ATemporaryLeftByAKilledSaveIsRemovedByALaterSaveOnceItIsOld)
{
    TempFolder folder;
    const fs::path target = folder.Path() / "data.xml";
    {
        std::ofstream out(target);
        out << "old";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        KilledAtRenameFileOps killing;
        std::string error;
        AtomicFile::Save(target, "new", error);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadAllBytes(target), "old");
    const std::vector<std::string> entries = Entries(folder.Path());
    ASSERT_EQ(entries.size(), 2u);
    const std::string left = entries[0];
    EXPECT_EQ(left.rfind(".data.xml.save-tmp-", 0), 0u);
    EXPECT_EQ(left.size(), std::string(".data.xml.save-tmp-").size() + 6);
    EXPECT_EQ(ReadAllBytes(folder.Path() / left), "new");

    std::string error;
    ASSERT_TRUE(AtomicFile::Save(target, "newer", error)) << error;
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string> {left, "data.xml"})) << "a young one was removed";

    const std::vector<std::string> others {".data.xml.save-tmp-AbCdEfG", ".other.xml.save-tmp-AbCdEf"};
    for (const std::string& name : others) {
        std::ofstream(folder.Path() / name) << "someone's";
        MakeOld(folder.Path() / name);
    }
    MakeOld(folder.Path() / left);
    ASSERT_TRUE(AtomicFile::Save(target, "newest", error)) << error;
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string> {others[0], others[1], "data.xml"}));
    EXPECT_EQ(ReadAllBytes(target), "newest");
}

// What a save of data.xml leaves of the names beside it: only its own
// temporary files (the save's mark + six letters or digits, regular files)
// older than ten minutes go; whatever the operator or another program put
// there stays, whatever its age.
TEST(AtomicFileTest, TheSweepRemovesOnlyTheSavesOwnOldTemporaries)
{
    enum class Kind { File, Folder, LinkToOldFile };
    struct Case {
        std::string name;
        Kind kind;
        int minutesOld;
        bool removed;
    };
    const std::vector<Case> cases {
        {".data.xml.save-tmp-Ab12Cd", Kind::File, 11, true},
        {".data.xml.save-tmp-Xy34Zw", Kind::File, 9, false},
        {".data.xml.backup", Kind::File, 11, false},
        {".data.xml.old~~~", Kind::File, 11, false},
        {".data.xml.241213", Kind::File, 11, false},
        {".data.xml.save-tmp-Ab12C", Kind::File, 11, false},
        {".data.xml.save-tmp-Ab12Cd~", Kind::File, 11, false},
        {".data.xml.save-tmp-Ab-2Cd", Kind::File, 11, false},
        {".other.xml.save-tmp-Ab12Cd", Kind::File, 11, false},
        {".data.xml.save-tmp-Fo1der", Kind::Folder, 11, false},
        {".data.xml.save-tmp-L1nk00", Kind::LinkToOldFile, 11, false},
    };
    TempFolder folder;
    const fs::path target = folder.Path() / "data.xml";
    std::ofstream(target) << "old";
    const fs::path linked = folder.Path() / "notes.txt";
    std::ofstream(linked) << "the operator's";
    MakeOld(linked);
    for (const Case& c : cases) {
        const fs::path path = folder.Path() / c.name;
        switch (c.kind) {
        case Kind::File: std::ofstream(path) << "someone's"; break;
        case Kind::Folder: fs::create_directory(path); break;
        case Kind::LinkToOldFile: fs::create_symlink(linked.filename(), path); break;
        }
        if (c.kind != Kind::LinkToOldFile)
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(c.minutesOld));
    }

    std::string error;
    ASSERT_TRUE(AtomicFile::Save(target, "new", error)) << error;
    EXPECT_EQ(ReadAllBytes(target), "new");
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(folder.Path() / c.name)), !c.removed)
            << c.name << (c.removed ? " was kept" : " was removed");
    EXPECT_EQ(ReadAllBytes(linked), "the operator's");
}

// A folder that cannot be flushed after the rename: the new file is in
// place and the old one gone, so the save has succeeded; what failed is
// told for the log, with the system's reason.
TEST(AtomicFileTest, AFailedFolderFlushAfterTheRenameIsASuccessWithAWarning)
{
    TempFolder folder;
    const fs::path target = folder.Path() / "data.xml";
    std::ofstream(target) << "old";
    AtomicFile file(target);
    int failures = 0;
    bool saved = false;
    {
        FailingFileOps failing(FailingFileOps::Call::FolderSync);
        saved = file.Open() && file.Write("new") && file.Commit();
        failures = failing.Failures();
    }
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(saved) << file.Error();
    EXPECT_EQ(file.Error(), "");
    EXPECT_EQ(file.Warning(), "Saved " + target.string() + ", but its folder " + folder.Path().string() +
                                  " could not be flushed: " + std::strerror(EIO));
    EXPECT_EQ(ReadAllBytes(target), "new");
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string> {"data.xml"});

    // The next save that flushes has nothing to tell.
    ASSERT_TRUE(file.Open() && file.Write("newer") && file.Commit()) << file.Error();
    EXPECT_EQ(file.Warning(), "");
}

// The processes whose parent is this one, and this one's threads.
std::vector<std::string> OwnProcessesAndThreads()
{
    std::vector<std::string> found;
    const std::string self = std::to_string(::getpid());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state, parent;
        if (fields >> state >> parent && parent == self)
            found.push_back("process " + entry.path().filename().string());
    }
    for (const auto& entry : fs::directory_iterator("/proc/self/task", error))
        found.push_back("thread " + entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(AtomicFileTest, ASaveStartsNoProcessOrThread)
{
    TempFolder folder;
    const std::vector<std::string> before = OwnProcessesAndThreads();
    std::string error;
    ASSERT_TRUE(AtomicFile::Save(folder.Path() / "data.xml", "new", error)) << error;
    EXPECT_EQ(OwnProcessesAndThreads(), before);
}

// The system's calls, except that unnamed files are refused with one error.
class NoUnnamedFileOps : public RecordingFileOps {
public:
    explicit NoUnnamedFileOps(int error) : error_(error) {}
    int OpenUnnamed(const char*, mode_t) override
    {
        calls.emplace_back("open unnamed");
        errno = error_;
        return -1;
    }

private:
    int error_;
};

// File systems and kernels without unnamed files: the save goes through a
// named hidden file as before. Any other refusal is the save's failure.
TEST(AtomicFileTest, FallsBackToANamedFileWhereUnnamedFilesAreRefused)
{
    struct Case {
        int error;
        bool fallsBack;
    };
    for (const Case& c : {Case {EOPNOTSUPP, true}, Case {EISDIR, true}, Case {EINVAL, true},
                          Case {EACCES, false}, Case {ENOSPC, false}}) {
        SCOPED_TRACE(std::strerror(c.error));
        TempFolder folder;
        const fs::path target = folder.Path() / "data.xml";
        {
            std::ofstream out(target);
            out << "old";
        }
        NoUnnamedFileOps refusing(c.error);
        std::string error;
        const bool saved = AtomicFile::Save(target, "new bytes", error);
        EXPECT_EQ(saved, c.fallsBack) << error;
        if (c.fallsBack) {
            EXPECT_EQ(refusing.calls, (std::vector<std::string> {"open unnamed", "mkstemp", "write", "fsync", "fchmod",
                                                                  "close", "rename", "fsync folder"}));
            EXPECT_EQ(ReadAllBytes(target), "new bytes");
        } else {
            EXPECT_EQ(refusing.calls, std::vector<std::string> {"open unnamed"});
            EXPECT_EQ(error, "Unable to create a file in " + folder.Path().string() + ": " + std::strerror(c.error));
            EXPECT_EQ(ReadAllBytes(target), "old");
        }
        EXPECT_EQ(Entries(folder.Path()), std::vector<std::string> {"data.xml"});
    }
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

// A write that fails, and one that makes no progress (a folder that takes
// no more bytes without an error): the disk is full, and the operator is
// told so.
TEST(AtomicFileTest, AfterAFailedWriteNothingIsCommitted)
{
    for (FailingFileOps::Call call : {FailingFileOps::Call::Write, FailingFileOps::Call::StalledWrite}) {
        SCOPED_TRACE(FailingFileOps::Name(call));
        TempFolder folder;
        const fs::path target = folder.Path() / "log.acp";
        AtomicFile file(target);
        ASSERT_TRUE(file.Open());
        {
            FailingFileOps failing(call);
            EXPECT_FALSE(file.Write(std::string(100, 'x')));
            EXPECT_LT(failing.Failures(), FailingFileOps::kNoProgressBound) << "the write went on";
        }
        EXPECT_FALSE(file.Write("more"));
        EXPECT_FALSE(file.Commit());
        EXPECT_NE(file.Error().find("No space left on device"), std::string::npos) << file.Error();
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(fs::is_empty(folder.Path()));
    }
}

TEST(AtomicFileTest, AFolderThatCannotBeWrittenIsReported)
{
    std::string error;
    EXPECT_FALSE(AtomicFile::Save("/nonexistent-folder/file.xml", "x", error));
    EXPECT_NE(error.find("/nonexistent-folder"), std::string::npos) << error;
}

} // namespace
} // namespace plat
