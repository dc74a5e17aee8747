// The bridge's queue and stop without a Java VM: a VM stand-in holds the
// worker in its attach until the test opens a gate, so that nothing takes
// records off the queue meanwhile.
#include "JPIAsyncUpdateBridge.h"

#include "CVAsyncUpdate.h"
#include "stack/diag/DiagnosticLogs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int attaches = 0;
};
Gate gate;

// Waits for the gate, then refuses: the worker never reaches Java.
jint JNICALL AttachAfterGate(JavaVM*, void**, void*)
{
    std::unique_lock<std::mutex> lock(gate.mutex);
    ++gate.attaches;
    gate.changed.notify_all();
    gate.changed.wait(lock, [] { return gate.open; });
    return JNI_ERR;
}
jint JNICALL NoEnv(JavaVM*, void**, jint) { return JNI_EDETACHED; }
jint JNICALL Detach(JavaVM*) { return JNI_OK; }
jint JNICALL Destroy(JavaVM*) { return JNI_OK; }

const JNIInvokeInterface_ kFunctions{nullptr, nullptr, nullptr, Destroy, AttachAfterGate, Detach, NoEnv, AttachAfterGate};

class BridgeQueue : public ::testing::Test {
protected:
    void SetUp() override { Close(); }
    void TearDown() override { Open(); }

    static void Close()
    {
        std::lock_guard<std::mutex> guard(gate.mutex);
        gate.open = false;
        gate.attaches = 0;
    }
    static void Open()
    {
        std::lock_guard<std::mutex> guard(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    // The worker is inside its attach (holding no record).
    static bool WorkerHeld()
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        return gate.changed.wait_for(lock, std::chrono::seconds(10), [] { return gate.attaches > 0; });
    }

    static void Feed(JPIAsyncUpdateBridge& bridge, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            CVAsyncHeader header;
            CVAsyncUpdate update;
            update.updateType = 9;
            update.inputCount = 1;
            update.inputs[0] = static_cast<uint16_t>(i);
            CVAsyncData data{&header, &update, 0};
            bridge.HandleAsyncData(&data);
        }
    }

    JavaVM vm_{&kFunctions};
};

TEST_F(BridgeQueue, AFullQueueDropsTheNewRecordsWithoutWaitingForTheWorker)
{
    JPIAsyncUpdateBridge bridge(&vm_, nullptr);
    ASSERT_TRUE(WorkerHeld());
    Feed(bridge, JPIAsyncUpdateBridge::kQueueLimit);
    EXPECT_EQ(bridge.Dropped(), 0u);
    Feed(bridge, 5);
    EXPECT_EQ(bridge.Dropped(), 5u);
    bridge.HandleAsyncData(nullptr);  // ignored, not counted
    EXPECT_EQ(bridge.Dropped(), 5u);
    Open();
}

std::vector<std::string> Lines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(BridgeQueue, DroppedUpdatesAreCountedInTheDebugTraceAtTheFirstDropAndAtTheStop)
{
    const auto drive = std::filesystem::temp_directory_path() / ("bridge_drops_" + std::to_string(::getpid()));
    std::filesystem::remove_all(drive);
    ::setenv("CORVANE_DRIVE_C", drive.c_str(), 1);
    ky::DiagnosticLogs::OpenAtLoad();
    const auto trace = drive / "kyDebug.txt";
    {
        JPIAsyncUpdateBridge bridge(&vm_, nullptr, 42);
        ASSERT_TRUE(WorkerHeld());
        Feed(bridge, JPIAsyncUpdateBridge::kQueueLimit);
        EXPECT_TRUE(Lines(trace).empty());  // nothing lost, nothing said
        Feed(bridge, 1);
        EXPECT_EQ(Lines(trace), std::vector<std::string>{"Java monitor 42: its queue is full (1024 updates); "
                                                         "updates are being dropped"});
        Feed(bridge, 6);  // said once, counted every time
        EXPECT_EQ(Lines(trace).size(), 1u);
        EXPECT_EQ(bridge.Dropped(), 7u);
        Open();
    }
    const auto lines = Lines(trace);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Java monitor 42 stopped: 7 update(s) dropped in all because its queue was full");

    // A bridge that lost nothing says nothing when it stops.
    {
        JPIAsyncUpdateBridge quiet(&vm_, nullptr, 43);
        Feed(quiet, 3);
    }
    EXPECT_EQ(Lines(trace).size(), 2u);
    ky::DiagnosticLogs::Close();
    ::unsetenv("CORVANE_DRIVE_C");
    std::filesystem::remove_all(drive);
}

TEST_F(BridgeQueue, StopDoesNotWaitForeverForAWorkerThatIsHeld)
{
    auto bridge = std::make_unique<JPIAsyncUpdateBridge>(&vm_, nullptr);
    ASSERT_TRUE(WorkerHeld());
    Feed(*bridge, 10);
    const auto start = std::chrono::steady_clock::now();
    bridge.reset();  // the worker is left to end by itself; the queued records go with the last owner
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(10));
    Open();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets the released worker end before exit
}

} // namespace
