#pragma once
// Test helper (not shipped): what the C callbacks of a test received, as
// text forms, with a wait for a given count. C callbacks cannot carry state,
// so the callbacks below record into one process-wide recorder.
#include "model/monitor/tests/DecodeHelpers.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace ky::test {

class Recorder {
public:
    static Recorder& Data() { static Recorder r; return r; }
    static Recorder& Status() { static Recorder r; return r; }

    void Add(std::string text)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        texts_.push_back(std::move(text));
        cond_.notify_all();
    }
    bool WaitFor(size_t count, int milliseconds = 2000)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        return cond_.wait_for(hold, std::chrono::milliseconds(milliseconds), [&] { return texts_.size() >= count; });
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return texts_;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return texts_.size();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        texts_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<std::string> texts_;
};

inline std::string UpdateText(const CVAsyncUpdate* u)
{
    char buffer[2048];
    return ToString(*u, buffer, sizeof buffer) ? std::string(buffer) : std::string("<no text>");
}

} // namespace ky::test
