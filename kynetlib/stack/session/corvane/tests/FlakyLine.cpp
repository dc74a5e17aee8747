/*
 * Answers reads of one character device with queued faults and hands the others on to the next
 * read() in the process. A FlakyLine stores the device number and arms the hook; its methods add
 * to two counters, and each matching read uses up one fault. All state is global and atomic, since
 * read() has no object to ask.
 */
#include "FlakyLine.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<dev_t> g_device{0};
std::atomic<uint32_t> g_empty{0};
std::atomic<uint32_t> g_failing{0};

using ReadFn = ssize_t (*)(int, void*, size_t);

ReadFn NextRead() {
    // RTLD_NEXT skips the read() defined here, which would otherwise call itself.
    static const ReadFn next = reinterpret_cast<ReadFn>(::dlsym(RTLD_NEXT, "read"));
    return next;
}

// Takes one from `counter` when it is above 0.
bool TakeOne(std::atomic<uint32_t>& counter) {
    uint32_t n = counter.load();
    // A failed exchange reloads n, so the counter cannot drop below 0 when threads compete.
    while (n > 0)
        if (counter.compare_exchange_weak(n, n - 1)) return true;
    return false;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    if (g_armed.load()) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == g_device.load()) {
            if (TakeOne(g_empty)) return 0;
            if (TakeOne(g_failing)) {
                errno = EIO;
                return -1;
            }
        }
    }
    if (const ReadFn next = NextRead()) return next(fd, buffer, count);
    return ::syscall(SYS_read, fd, buffer, count);
}

namespace ky::test {

FlakyLine::FlakyLine(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) g_device.store(st.st_rdev);
    g_armed.store(true);
}

FlakyLine::~FlakyLine() {
    g_armed.store(false);
    g_empty.store(0);
    g_failing.store(0);
}

void FlakyLine::EmptyReads(uint32_t count) { g_empty.fetch_add(count); }
void FlakyLine::FailingReads(uint32_t count) { g_failing.fetch_add(count); }
uint32_t FlakyLine::Pending() const { return g_empty.load() + g_failing.load(); }

}  // namespace ky::test
