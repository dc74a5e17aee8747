#pragma once
// Working copies of the init file and of data files in the system's temporary
// folder. Every copy gets a new, unique name, so that a copy never lands on
// the file it was made from (an operator's file may itself lie in the
// temporary folder), and only the copies made here are ever deleted: by
// Remove, by the destructor, and when the program ends however it ends (it
// ends with _Exit, where no destructor runs: a clean-up of
// ProgramEndHandlers deletes the copies still held then). A copy's name
// ends in "_" + six unique characters + ".tindrel.xml", and the program
// holds a lock on each of its copies (plat::HeldFile) while it runs, which the
// kernel drops when it ends, killed or not: a later start deletes the copies
// that no program holds, and never those of a program still running, also
// one that another PID namespace (a container, a sandbox) cannot see.
//
// Threads: one object is used by one thread; the end-of-program clean-up may
// run on another.
#include "file/HeldFile.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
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
    // characters + ".tindrel.xml", writable by its owner, and holds it until
    // it is removed. A copy that cannot be made whole (a read-only or full
    // folder, a copy cut short, a source that cannot be read) is not kept:
    // the answer is an empty path, and `failure`, when given, says what
    // happened, naming the source and the temporary folder.
    std::filesystem::path Make(const std::filesystem::path& source, const std::string& suffix,
                               std::string* failure = nullptr);

    // Deletes path when it is a copy made here; anything else is left alone.
    // True when a copy was deleted.
    bool Remove(const std::filesystem::path& path);

    bool IsOwnCopy(const std::filesystem::path& path) const;

    // Deletes the copies in the temporary folder that no running program
    // holds: those of runs that have ended.
    static void RemoveLeftByEndedRuns();

    static std::filesystem::path TempFolder();

private:
    // The copies held, shared with the end-of-program clean-up.
    struct Held {
        std::mutex lock;
        std::map<std::filesystem::path, plat::HeldFile> paths;
    };
    static void RemoveAll(Held& held);

    std::shared_ptr<Held> held_ = std::make_shared<Held>();
    bool cleanupAdded_ = false;
};

} // namespace tdl
