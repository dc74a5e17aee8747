#include "file/AtomicFile.h"
#include "file/FileOps.h"

#include "WriteFailureTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <thread>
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

    int OpenUnnamed(const char* folder, mode_t mode) override
    {
        return Note("open unnamed", FileOps::OpenUnnamed(folder, mode));
    }
    int PlaceUnnamed(int fd, const char* temporary, const char* target) override
    {
        return Note("link and rename", FileOps::PlaceUnnamed(fd, temporary, target));
    }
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
        EXPECT_EQ(recording.calls, (std::vector<std::string> {"open unnamed", "write", "fsync", "fchmod", "close",
                                                               "link and rename", "fsync folder"}));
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
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string> {"data.xml"});
    EXPECT_EQ(ReadAllBytes(target), "old");
}

// A save killed after its file got the temporary name and before the rename
// onto the target: what it leaves behind finishes the rename, so that the
// target is the new file and no other name is left. The kill comes at the
// rename's system call, found by tracing the saving process.
TEST(AtomicFileTest, ASaveKilledBeforeItsRenameIsFinishedAnyway)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the rename is found by its x86-64 system call number";
#else
    TempFolder folder;
    if (!SupportsUnnamedFiles(folder.Path()))
        GTEST_SKIP() << "the file system of " << folder.Path() << " makes no unnamed files";
    const fs::path target = folder.Path() / "data.xml";
    {
        std::ofstream out(target);
        out << "old";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        ::raise(SIGSTOP);
        std::string error;
        ::_exit(AtomicFile::Save(target, "new", error) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no tracing here";
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_EQ(::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL), 0);
    bool killed = false;
    bool entering = true;
    while (!killed) {
        ASSERT_EQ(::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr), 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFEXITED(status)) << "the save ended without a rename";
        if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80))
            continue;
        user_regs_struct registers {};
        ASSERT_EQ(::ptrace(PTRACE_GETREGS, child, nullptr, &registers), 0);
        if (entering && (registers.orig_rax == SYS_renameat2 || registers.orig_rax == SYS_renameat ||
                         registers.orig_rax == SYS_rename)) {
            EXPECT_EQ(Entries(folder.Path()).size(), 2u) << "the file has its temporary name";
            ::kill(child, SIGKILL);
            killed = true;
        }
        entering = !entering;
    }
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The rename is finished by another process, soon, on a busy machine later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Entries(folder.Path()).size() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string> {"data.xml"});
    EXPECT_EQ(ReadAllBytes(target), "new");
#endif
}

// Placing an unnamed file: a taken temporary name is refused untouched, a
// rename that fails takes the temporary name away again.
TEST(AtomicFileTest, PlacingAnUnnamedFileLeavesNoNameWhenItFails)
{
    TempFolder folder;
    if (!SupportsUnnamedFiles(folder.Path()))
        GTEST_SKIP() << "the file system of " << folder.Path() << " makes no unnamed files";
    struct Case {
        const char* what;
        const char* target;
        int error;  // 0: placed
    };
    for (const Case& c : {Case {"a taken temporary name", "data.xml", EEXIST},
                          Case {"a folder in the way", "folder", EISDIR}, Case {"a free name", "data.xml", 0}}) {
        SCOPED_TRACE(c.what);
        const fs::path temporary = folder.Path() / (c.error == EEXIST ? ".taken" : ".data.xml.AbCdEf");
        fs::create_directories(folder.Path() / "folder" / "inside");
        {
            std::ofstream out(folder.Path() / ".taken");
            out << "someone's";
        }
        FileOps& ops = FileOps::Current();
        const int fd = ops.OpenUnnamed(folder.Path().c_str(), 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ops.Write(fd, "new", 3), 3);
        errno = 0;
        const int placed = ops.PlaceUnnamed(fd, temporary.c_str(), (folder.Path() / c.target).c_str());
        const int error = errno;
        ::close(fd);
        EXPECT_EQ(placed, c.error == 0 ? 0 : -1);
        if (c.error != 0) {
            EXPECT_EQ(error, c.error) << std::strerror(error);
        }
        EXPECT_EQ(ReadAllBytes(folder.Path() / ".taken"), "someone's");
        EXPECT_FALSE(fs::exists(folder.Path() / ".data.xml.AbCdEf"));
        if (c.error == 0)
            EXPECT_EQ(ReadAllBytes(folder.Path() / "data.xml"), "new");
        else
            EXPECT_FALSE(fs::exists(folder.Path() / "data.xml"));
    }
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
