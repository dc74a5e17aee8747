#pragma once
// Sends one control line to a simulated node once a condition holds (on
// what the node has received so far, say), to change how the node answers
// in the middle of a run. The condition is polled every 20 ms on a thread of
// its own until it holds or Stop is called.
//
// Threads: the condition runs on the polling thread; Stop (also from the
// destructor) on the test thread, which it blocks until the polling ends.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "SimNodeProcess.h"

namespace tdl::test {

class NodeCommandWhen {
public:
    NodeCommandWhen(ky::simnode::SimNodeProcess& node, std::function<bool()> condition, std::string command)
        : poller_([this, &node, condition = std::move(condition), command = std::move(command)] {
              while (!stop_ && !condition())
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (!stop_) node.Command(command);
          }) {}
    ~NodeCommandWhen() { Stop(); }
    NodeCommandWhen(const NodeCommandWhen&) = delete;
    NodeCommandWhen& operator=(const NodeCommandWhen&) = delete;

    void Stop() {
        stop_ = true;
        if (poller_.joinable()) poller_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread poller_;
};

} // namespace tdl::test
