#include "file/FileOps.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {

namespace {

FileOps& System()
{
    static FileOps* ops = new FileOps; // used until exit, also by exit-time saves
    return *ops;
}

std::atomic<FileOps*> g_current {nullptr};

} // namespace

int FileOps::OpenUnnamed(const char* folder, mode_t mode)
{
    return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

namespace {

// What the placing child reports: the call that failed (0 none, 1 link,
// 2 rename) and its errno.
struct Placed {
    int failed;
    int error;
};

bool ProcMounted()
{
    static const bool proc = ::access("/proc/self/fd", F_OK) == 0;
    return proc;
}

long LinkCall(int fd, const char* self, const char* temporary)
{
    // Through /proc, which needs no privilege; AT_EMPTY_PATH (which does)
    // where /proc is not mounted.
    if (self[0] != '\0')
        return ::syscall(SYS_linkat, AT_FDCWD, self, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW);
    return ::syscall(SYS_linkat, fd, "", AT_FDCWD, temporary, AT_EMPTY_PATH);
}

long RenameCall(const char* from, const char* to)
{
#ifdef SYS_renameat2
    return ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
#else
    return ::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to);
#endif
}

Placed LinkAndRename(int fd, const char* self, const char* temporary, const char* target)
{
    if (LinkCall(fd, self, temporary) != 0)
        return {1, errno};
    if (RenameCall(temporary, target) != 0) {
        const Placed placed {2, errno};
        ::syscall(SYS_unlinkat, AT_FDCWD, temporary, 0);
        return placed;
    }
    return {0, 0};
}

#if defined(__x86_64__) || defined(__aarch64__)

// A system call with no C library in between: the watcher below shares the
// memory of this process but not its threads, so it must not touch errno
// or anything else the library keeps per thread. Answers -errno on failure.
__attribute__((always_inline)) inline long Raw(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0)
{
#if defined(__x86_64__)
    long result;
    register long r10 __asm__("r10") = d;
    register long r8 __asm__("r8") = e;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                     : "rcx", "r11", "memory");
    return result;
#else
    register long x8 __asm__("x8") = number;
    register long x0 __asm__("x0") = a;
    register long x1 __asm__("x1") = b;
    register long x2 __asm__("x2") = c;
    register long x3 __asm__("x3") = d;
    register long x4 __asm__("x4") = e;
    __asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
    return x0;
#endif
}

// Starts `run(argument)` in a new process that shares this process's memory
// map, on the stack that ends at `stackTop`, and sends no signal at its
// end; the new process's id, or -errno. The system call is made here, not
// through the C library, whose wrappers (and a sanitizer's) would run
// their own code in the new process.
__attribute__((noinline)) long StartSharingMemory(int (*run)(void*), void* stackTop, void* argument)
{
#if defined(__x86_64__)
    long result;
    register long childTid __asm__("r10") = 0;
    register long tls __asm__("r8") = 0;
    register void* argumentRegister __asm__("r12") = argument;
    register int (*runRegister)(void*) __asm__("r13") = run;
    __asm__ volatile("syscall\n\t"
                     "test %%rax, %%rax\n\t"
                     "jnz 1f\n\t"
                     "xor %%ebp, %%ebp\n\t"
                     "mov %%r12, %%rdi\n\t"
                     "call *%%r13\n\t"
                     "mov %%eax, %%edi\n\t"
                     "mov %[exit], %%eax\n\t"
                     "syscall\n\t"
                     "hlt\n"
                     "1:"
                     : "=a"(result)
                     : "a"(SYS_clone), "D"(CLONE_VM), "S"(stackTop), "d"(0), "r"(childTid), "r"(tls),
                       "r"(argumentRegister), "r"(runRegister), [exit] "i"(SYS_exit)
                     : "rcx", "r11", "memory");
    return result;
#else
    register long x8 __asm__("x8") = SYS_clone;
    register long x0 __asm__("x0") = CLONE_VM;
    register void* x1 __asm__("x1") = stackTop;
    register long x2 __asm__("x2") = 0;
    register long x3 __asm__("x3") = 0;
    register long x4 __asm__("x4") = 0;
    register void* x19 __asm__("x19") = argument;
    register int (*x20)(void*) __asm__("x20") = run;
    __asm__ volatile("svc 0\n\t"
                     "cbnz x0, 1f\n\t"
                     "mov x29, xzr\n\t"
                     "mov x0, x19\n\t"
                     "blr x20\n\t"
                     "mov x8, %[exit]\n\t"
                     "svc 0\n"
                     "1:"
                     : "+r"(x0)
                     : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4), "r"(x19), "r"(x20), [exit] "i"(SYS_exit)
                     : "x30", "memory");
    return x0;
#endif
}

// The saves being placed, each in a slot the watcher below reads when this
// process has ended. Each slot holds what the watcher needs to finish its
// save: the names and the file's identity.
struct Slot {
    int state;  // kFree, kClaimed, or kPlacing: link and rename under way (atomic access only)
    uint64_t inode;
    uint32_t deviceMajor;
    uint32_t deviceMinor;
    char temporary[4096];
    char target[4096];
};
enum : int { kFree = 0, kClaimed = 1, kPlacing = 2 };
constexpr size_t kSlots = 32;
constexpr size_t kStackSize = 64 * 1024;

// The watcher's memory: the slots, then its stack.
struct Region {
    int done;  // the read end of its pipe: end of file when this process has ended
    int other; // the write end, which the watcher must not hold
    Slot slots[kSlots];
};
constexpr size_t kRegionSize = (sizeof(Region) + 4095) / 4096 * 4096 + kStackSize;

// The watcher: one process per process that saves, sharing its memory map
// (no copy) but not its threads. It holds no descriptor but its end of a
// pipe, whose other end only the saving process holds, and sleeps until the
// read gives end of file: the process has ended, killed or not. A save
// still under way then had its file linked under the temporary name or
// not; where the name names that file, the watcher finishes the rename (or,
// where that fails, takes the name away), so that a kill never leaves it.
__attribute__((no_sanitize("address", "thread", "undefined"))) int WatchAndFinish(void* argument)
{
    Region* region = static_cast<Region*>(argument);
    const int done = region->done;
    if (done > 0)
        Raw(SYS_close_range, 0, done - 1, 0);
    Raw(SYS_close_range, done + 1, ~0U, 0);
    // Without close_range (an old kernel) the others stay open, but never
    // the write end: holding it, the watcher would wait for itself.
    Raw(SYS_close, region->other);
    char byte;
    long n;
    while ((n = Raw(SYS_read, done, reinterpret_cast<long>(&byte), 1)) != 0 && (n > 0 || n == -EINTR)) {
    }
    for (Slot& slot : region->slots) {
        if (__atomic_load_n(&slot.state, __ATOMIC_ACQUIRE) != kPlacing)
            continue;
        struct statx found;
        if (Raw(SYS_statx, AT_FDCWD, reinterpret_cast<long>(slot.temporary), AT_SYMLINK_NOFOLLOW, STATX_INO,
                reinterpret_cast<long>(&found)) != 0 ||
            found.stx_ino != slot.inode || found.stx_dev_major != slot.deviceMajor ||
            found.stx_dev_minor != slot.deviceMinor)
            continue;
        if (Raw(SYS_renameat2, AT_FDCWD, reinterpret_cast<long>(slot.temporary), AT_FDCWD,
                reinterpret_cast<long>(slot.target), 0) != 0)
            Raw(SYS_unlinkat, AT_FDCWD, reinterpret_cast<long>(slot.temporary), 0);
    }
    Raw(SYS_exit, 0);
    __builtin_unreachable();
}

// The watcher of this process, started by its first save. A process made
// by fork shares neither the watcher nor its pipe and starts its own.
class Watcher {
public:
    // A slot for a save; null when no watcher could be started or every
    // slot is taken (the save then goes unwatched).
    Slot* Claim()
    {
        Region* region = Started();
        if (region == nullptr)
            return nullptr;
        for (Slot& slot : region->slots) {
            int free = kFree;
            if (__atomic_compare_exchange_n(&slot.state, &free, kClaimed, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
                return &slot;
        }
        return nullptr;
    }

private:
    Region* Started()
    {
        std::lock_guard<std::mutex> hold(lock_);
        const pid_t self = ::getpid();
        if (owner_ == self)
            return region_;
        // The first save here, or the first since a fork: what the parent
        // process left is its own.
        if (owner_ != 0 && writeEnd_ >= 0)
            ::close(writeEnd_);
        owner_ = self;
        writeEnd_ = -1;
        region_ = nullptr;
        void* memory =
            ::mmap(nullptr, kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED)
            return nullptr;
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            ::munmap(memory, kRegionSize);
            return nullptr;
        }
        Region* region = new (memory) Region;
        region->done = pipe[0];
        region->other = pipe[1];
        for (Slot& slot : region->slots)
            __atomic_store_n(&slot.state, kFree, __ATOMIC_RELAXED);
        // No signal at its end: it ends with this process, collected by
        // whoever collects this one.
        const long child = StartSharingMemory(WatchAndFinish, static_cast<char*>(memory) + kRegionSize, region);
        ::close(pipe[0]);
        if (child < 0) {
            ::close(pipe[1]);
            ::munmap(memory, kRegionSize);
            return nullptr;
        }
        writeEnd_ = pipe[1];
        region_ = region;
        return region_;
    }

    std::mutex lock_;
    pid_t owner_ = 0;
    int writeEnd_ = -1;
    Region* region_ = nullptr;
};

Watcher& TheWatcher()
{
    static Watcher* watcher = new Watcher; // used until exit, also by exit-time saves
    return *watcher;
}

} // namespace

int FileOps::PlaceUnnamed(int fd, const char* temporary, const char* target)
{
    char self[64] = "";
    if (ProcMounted())
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    // The watcher learns of the save through its slot, without a system
    // call, and the save never waits for it. Unwatched (no watcher to be
    // had, names too long for a slot), the two calls are made all the same.
    Slot* slot = TheWatcher().Claim();
    struct statx file;
    if (slot != nullptr &&
        (std::strlen(temporary) >= sizeof slot->temporary || std::strlen(target) >= sizeof slot->target ||
         ::statx(fd, "", AT_EMPTY_PATH, STATX_INO, &file) != 0)) {
        __atomic_store_n(&slot->state, kFree, __ATOMIC_RELEASE);
        slot = nullptr;
    }
    if (slot != nullptr) {
        std::strcpy(slot->temporary, temporary);
        std::strcpy(slot->target, target);
        slot->inode = file.stx_ino;
        slot->deviceMajor = file.stx_dev_major;
        slot->deviceMinor = file.stx_dev_minor;
        __atomic_store_n(&slot->state, kPlacing, __ATOMIC_RELEASE);
    }
    const Placed placed = LinkAndRename(fd, self, temporary, target);
    if (slot != nullptr)
        __atomic_store_n(&slot->state, kFree, __ATOMIC_RELEASE);
    if (placed.failed == 0)
        return 0;
    errno = placed.error;
    return -1;
}

#else

// The child: raw system calls only (it shares the memory of a process whose
// other threads may hold any lock), its answer into the pipe, then gone.
[[noreturn]] void PlaceAndExit(int answer, int fd, const char* self, const char* temporary, const char* target)
{
    const Placed placed = LinkAndRename(fd, self, temporary, target);
    ::syscall(SYS_write, answer, &placed, sizeof placed);
    ::syscall(SYS_exit_group, 0);
    __builtin_unreachable();
}

} // namespace

int FileOps::PlaceUnnamed(int fd, const char* temporary, const char* target)
{
    // Everything the child needs is ready before it starts: it allocates
    // nothing. Its /proc/self is its own, with the same descriptor.
    char self[64] = "";
    if (ProcMounted())
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    Placed placed {0, 0};
    int answer[2];
    pid_t child = -1;
    if (::pipe2(answer, O_CLOEXEC) == 0) {
        child = ::vfork();
        if (child == 0)
            PlaceAndExit(answer[1], fd, self, temporary, target);
        ::close(answer[1]);
        if (child > 0) {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            ssize_t n;
            while ((n = ::read(answer[0], &placed, sizeof placed)) < 0 && errno == EINTR) {
            }
            if (n != static_cast<ssize_t>(sizeof placed))
                placed = {2, EIO}; // the child ended without an answer
        }
        ::close(answer[0]);
    }
    // No child to be had (a process limit): the two calls here.
    if (child < 0)
        placed = LinkAndRename(fd, self, temporary, target);
    if (placed.failed == 0)
        return 0;
    errno = placed.error;
    return -1;
}

#endif

int FileOps::MakeTemporary(char* pattern) { return ::mkstemp(pattern); }

ssize_t FileOps::Write(int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); }

int FileOps::Fsync(int fd) { return ::fsync(fd); }

int FileOps::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileOps::Close(int fd) { return ::close(fd); }

int FileOps::Rename(const char* from, const char* to) { return std::rename(from, to); }

int FileOps::Unlink(const char* path) { return ::unlink(path); }

int FileOps::SyncFolder(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

FileOps& FileOps::Current()
{
    FileOps* ops = g_current.load();
    return ops != nullptr ? *ops : System();
}

FileOps* FileOps::Replace(FileOps* ops)
{
    return g_current.exchange(ops);
}

} // namespace plat
