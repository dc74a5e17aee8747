#pragma once
// For end-to-end tests: what happens to the entries of one folder while the
// program runs, as the kernel reports it (inotify), so that a test sees from
// outside how often a file was replaced and how.
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tdl::test {

class FolderWatch {
public:
    explicit FolderWatch(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE);
    }
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    bool Watching() const { return fd_ >= 0; }

    // Events about `name` since the last call, each as its kind.
    std::vector<std::string> About(const std::string& name) {
        Drain();
        std::vector<std::string> kinds;
        for (const auto& [mask, entry] : events_) {
            if (entry != name) continue;
            if (mask & IN_CREATE) kinds.push_back("create");
            if (mask & IN_MOVED_TO) kinds.push_back("rename onto");
            if (mask & IN_MODIFY) kinds.push_back("write");
            if (mask & IN_CLOSE_WRITE) kinds.push_back("close written");
            if (mask & IN_DELETE) kinds.push_back("delete");
        }
        return kinds;
    }

private:
    void Drain() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                events_.emplace_back(event->mask, event->len ? std::string(event->name) : std::string());
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    int fd_;
    std::vector<std::pair<uint32_t, std::string>> events_;
};

} // namespace tdl::test
