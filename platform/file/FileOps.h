#pragma once
// The file-system calls a save makes, behind one replaceable interface, so
// that tests can make any one of them fail for real (a full disk, a failed
// flush) and check what the save then does. Every call reports failure as
// the system call does: -1 with errno set.
//
// Threads: Current may be read from any thread; Replace only while no save
// is running (tests, between steps).
#include <cstddef>
#include <sys/types.h>

namespace plat {

class FileOps {
public:
    virtual ~FileOps() = default;

    // A file without a name in the folder (O_TMPFILE), open for writing: it
    // disappears with the process unless LinkUnnamed gives it a name. -1
    // with EOPNOTSUPP, EISDIR or EINVAL where the file system or the kernel
    // has no such files.
    virtual int OpenUnnamed(const char* folder, mode_t mode);
    // Gives the file of OpenUnnamed the name path (linkat); EEXIST when the
    // name is taken.
    virtual int LinkUnnamed(int fd, const char* path);
    // mkstemp: the pattern's XXXXXX is replaced; a descriptor or -1.
    virtual int MakeTemporary(char* pattern);
    virtual ssize_t Write(int fd, const void* bytes, size_t size);
    virtual int Fsync(int fd);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    // Flushes a folder's entries (after a rename in it).
    virtual int SyncFolder(const char* path);

    // Writes all `size` bytes through Current().Write, going on after a
    // short write or EINTR; false with errno set at the first failure (a
    // write that makes no progress: ENOSPC).
    static bool WriteAll(int fd, const void* bytes, size_t size);

    // The calls in use: the system's, unless a test replaced them.
    static FileOps& Current();
    // Puts `ops` in place (null: the system's again); returns what was there.
    static FileOps* Replace(FileOps* ops);
};

} // namespace plat
