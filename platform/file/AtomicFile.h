#pragma once
// A file replaced whole or not at all: the bytes go to a temporary file in
// the target's folder, which is flushed to the disk, closed and renamed over
// the target; the folder is flushed after the rename. Until Commit succeeds
// the target keeps its old bytes; a failure on the way removes the temporary
// file and keeps the system's reason (Error()). A folder flush that fails
// after the rename leaves the new file in place: the save succeeds, and
// Warning() tells the failure for the caller's log.
//
// The temporary file has no name while it is written (O_TMPFILE), so a
// process killed on the way leaves nothing behind; it gets a hidden name
// beside the target (".<name>.save-tmp-XXXXXX", the save's own mark) only
// for the rename. A process killed between the two leaves the whole new file
// under that name, and a later save of the target removes such files once
// they are older than ten minutes; no other name is ever removed (an
// operator's ".<name>.backup" stays). Where the file system has no unnamed
// files the temporary file has that name from the start.
//
// Threads: one object is used by one thread at a time.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace plat {

class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    // Removes the temporary file when Commit was not reached.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside the target.
    bool Open();
    bool IsOpen() const { return fd_ >= 0; }
    // Appends all bytes (short writes are continued); after the first
    // failure every later call fails too.
    bool Write(const void* bytes, size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Puts the file in place with the permissions given (default: those of
    // a new file under the process's umask).
    bool Commit(std::optional<mode_t> mode = std::nullopt);
    // Drops what was written; the target stays as it is.
    void Discard();

    const std::filesystem::path& Target() const { return target_; }
    // "<what> <path>: <system's reason>" of the first failure.
    const std::string& Error() const { return error_; }
    // The system's reason alone ("No space left on device").
    const std::string& Reason() const { return reason_; }
    // After a successful Commit: what failed once the file was in place
    // ("Saved <path>, but its folder <folder> could not be flushed: <reason>"),
    // empty when nothing did.
    const std::string& Warning() const { return warning_; }

    // Open, Write and Commit in one; false with `error` set.
    static bool Save(const std::filesystem::path& target, std::string_view bytes, std::string& error,
                     std::optional<mode_t> mode = std::nullopt);

private:
    bool Fail(const char* what, const std::string& path);

    std::filesystem::path target_;
    std::string temporary_;  // the temporary file's name, once it has one
    int fd_ = -1;
    bool unnamed_ = false;
    bool failed_ = false;
    std::string error_;
    std::string reason_;
    std::string warning_;
};

} // namespace plat
