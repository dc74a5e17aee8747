#pragma once
// A file this process holds: open, with a lock on it (flock) that every
// process on the machine can see, whatever its process id or PID namespace.
// The kernel drops the lock when the process ends, however it ends (SIGKILL
// included), so a file that nobody holds is one whose owner no longer runs
// and may be removed (RemoveUnlessHeld).
//
// Threads: one object is used by one thread at a time; RemoveUnlessHeld may
// be called from any thread. Nothing here waits: a lock that is taken is a
// refusal at once.
#include <filesystem>

namespace plat {

class HeldFile {
public:
    HeldFile() = default;
    // Holds the regular file at path. Not held (Held() false) when it cannot
    // be opened, another holds it, or it was removed before the lock was
    // taken (a RemoveUnlessHeld elsewhere saw it first): the caller then
    // makes another file.
    explicit HeldFile(const std::filesystem::path& path);
    // Lets go of the file (the file itself stays).
    ~HeldFile();
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Held() const { return fd_ >= 0; }

    // Removes the regular file at path when no process holds it (a link,
    // a folder or another kind of file stays). True when it was removed.
    static bool RemoveUnlessHeld(const std::filesystem::path& path);

private:
    void Release();

    int fd_ = -1;
};

} // namespace plat
