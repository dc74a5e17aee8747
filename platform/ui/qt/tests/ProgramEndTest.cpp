// The end of a program that returns from main: Qt's pool threads are gone.
#include "ui/qt/ProgramEnd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

int TasksNamed(const std::string& wanted) {
    int count = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == wanted)
            ++count;
    }
    return count;
}

TEST(EndQtWorkerThreads, FinishesThePoolsWorkAndLeavesNoneOfItsThreads) {
    int argc = 1;
    char name[] = "program_end_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::atomic<int> done{0};
    QThreadPool* pool = QThreadPool::globalInstance();
    const int jobs = std::max(2, pool->maxThreadCount());
    for (int i = 0; i < jobs; ++i)
        pool->start([&done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ++done;
        });
    // A pool thread gives itself its name once it runs, which on a busy
    // machine can be after start() has returned; idle, it stays for half a
    // minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TasksNamed("Thread (pooled)") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(TasksNamed("Thread (pooled)"), 0) << "the pool's threads are not named as expected";

    plat::EndQtWorkerThreads();

    EXPECT_EQ(done.load(), jobs);
    // Idle pool threads would otherwise live on for half a minute.
    EXPECT_EQ(TasksNamed("Thread (pooled)"), 0);
}

} // namespace
