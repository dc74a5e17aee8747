#pragma once
// Working copies of the init file and of data files in the system's temporary
// folder. Every copy gets a new, unique name, so that a copy never lands on
// the file it was made from (an operator's file may itself lie in the
// temporary folder), and only the copies made here are ever deleted: by
// Remove, by the destructor, and when the program ends however it ends (it
// ends with _Exit, where no destructor runs: a clean-up of
// ProgramEndHandlers deletes the copies still held then). A copy's name
// ends in ".tindrel-<process id>.xml", so that a later start can tell the
// copies of a run that no longer runs (killed) and delete them.
//
// Threads: one object is used by one thread; the end-of-program clean-up may
// run on another.
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace tdl {

class TempCopies {
public:
    TempCopies() = default;
    TempCopies(const TempCopies&) = delete;
    TempCopies& operator=(const TempCopies&) = delete;
    // Deletes every copy still held.
    ~TempCopies();

    // Copies source to the temporary folder as its file name without the
    // last four characters (its extension) + suffix + "_" + six unique
    // characters + ".tindrel-<process id>.xml", writable by its owner. Errors of the file operations are not reported
    // here: a failed copy shows when the caller opens the returned path.
    std::filesystem::path Make(const std::filesystem::path& source, const std::string& suffix);

    // Deletes path when it is a copy made here; anything else is left alone.
    // True when a copy was deleted.
    bool Remove(const std::filesystem::path& path);

    bool IsOwnCopy(const std::filesystem::path& path) const;

    // Deletes the copies in the temporary folder whose process has ended.
    static void RemoveLeftByEndedRuns();

    static std::filesystem::path TempFolder();

private:
    // The copies held, shared with the end-of-program clean-up.
    struct Held {
        std::mutex lock;
        std::set<std::filesystem::path> paths;
    };
    static void RemoveAll(Held& held);

    std::shared_ptr<Held> held_ = std::make_shared<Held>();
    bool cleanupAdded_ = false;
};

} // namespace tdl
