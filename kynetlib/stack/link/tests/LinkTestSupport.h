#pragma once
// Test helpers for the link layer: an upper link that records what a frame
// passes up, and process measurements for the teardown tests.
#include "stack/core/PktBuffer.h"
#include "stack/core/PktHandlerChain.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <dirent.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace ky::test {

using Bytes = std::vector<uint8_t>;

// Sits above a frame and keeps a copy of every packet received.
class RecordingLink : public PktHandlerChain {
public:
    uint32_t Receive(PktBuffer** packet) override
    {
        uint8_t bytes[256];
        const size_t n = (*packet)->CopyOut(bytes, sizeof bytes);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            packets_.emplace_back(bytes, bytes + n);
        }
        cond_.notify_all();
        return pkt::RxTaken;
    }

    bool WaitPackets(size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return packets_.size() >= count; });
    }

    std::vector<Bytes> Packets()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return packets_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<Bytes> packets_;
};

inline int ThreadCount()
{
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                ++n;
        ::closedir(dir);
    }
    return n;
}

// Waits until the process runs no more than `expected` threads (threads that
// were told to end may take a moment to leave, and one left over from an
// earlier test may have gone meanwhile).
inline bool WaitThreadCount(int expected, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ThreadCount() > expected) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline double CpuMilliseconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

} // namespace ky::test
