// The C interface from outside (dlopen, exports by name):
// - model queries on a generated configuration file of 64 virtual matrices
//   with 256 sources and 256 destinations each: the matrix names, every
//   channel name of one matrix, one channel;
// - callback latency: a simulated node in this process on a pseudo-terminal
//   (mapped as a COM port) sends a status change; the time until the status
//   callback runs on the library's delivery thread, with the median and the
//   99th percentile over the run.
#include "ClientLibrary.h"
#include "PtySerialTransport.h"
#include "SimNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMatrices = 64;
constexpr int kChannels = 256;
constexpr uint32_t kSuccess = 0xFF000000;

client::ClientLibrary& Lib()
{
    static client::ClientLibrary library(KYNET_LIBRARY_FILE);
    return library;
}

// 64 matrices x 256 sources and destinations on one enclosure.
std::string LargeConfiguration()
{
    static const std::string path = [] {
        const fs::path file = fs::temp_directory_path() / ("capi_bench_" + std::to_string(::getpid()) + ".vorm");
        std::ofstream out(file);
        out << "declare sorvik256 core \"Main enclosure\" 0x00100000\n    io slot 1 = 0xC4A0\nend declare\n\n";
        for (int vm = 1; vm <= kMatrices; ++vm) {
            out << "define matrix" << vm << " \"Matrix " << vm << "\" " << vm << "\n";
            out << "    input [1 .. " << kChannels << "]\n        core direct (1 .. " << kChannels << ")\n";
            out << "    output [1 .. " << kChannels << "]\n        core direct (1 .. " << kChannels << ")\n";
            out << "end define\n\n";
        }
        return file.string();
    }();
    return path;
}

uint32_t OpenLargeFileZone()
{
    const std::string path = LargeConfiguration();
    CVCommMethod method{};
    method.utilityString = path.c_str();
    uint32_t zone = 0;
    if (Lib().CVInitZone(&method, nullptr, nullptr, &zone) != kSuccess) return 0;
    return zone;
}

void BM_MatrixNames(benchmark::State& state)
{
    uint32_t zone = OpenLargeFileZone();
    std::vector<CVNameRow24> rows(kMatrices);
    for (auto _ : state) {
        if (Lib().CVGetVMNames(&zone, rows.data(), kMatrices) != kSuccess) state.SkipWithError("CVGetVMNames");
        benchmark::DoNotOptimize(rows.data());
    }
    Lib().CVCommDestroy(&zone);
}
BENCHMARK(BM_MatrixNames)->Unit(benchmark::kMicrosecond);

void BM_ChannelNamesOfOneMatrix(benchmark::State& state)
{
    uint32_t zone = OpenLargeFileZone();
    std::vector<CVNameRow24> rows(2 * kChannels);
    for (auto _ : state) {
        if (Lib().CVGetVCNames(&zone, 32, 2, rows.data(), 2 * kChannels) != kSuccess)
            state.SkipWithError("CVGetVCNames");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kChannels);
    Lib().CVCommDestroy(&zone);
}
BENCHMARK(BM_ChannelNamesOfOneMatrix)->Unit(benchmark::kMicrosecond);

void BM_SingleChannel(benchmark::State& state)
{
    uint32_t zone = OpenLargeFileZone();
    CVVirtualChannel channel{};
    uint16_t n = 0;
    for (auto _ : state) {
        if (Lib().CVGetSingleVC(&zone, uint16_t(1 + n % kMatrices), uint16_t(n % kChannels), &channel, 1) != kSuccess)
            state.SkipWithError("CVGetSingleVC");
        ++n;
    }
    Lib().CVCommDestroy(&zone);
}
BENCHMARK(BM_SingleChannel)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- callback latency

std::mutex gMutex;
std::condition_variable gArrived;
uint32_t gLastSource = 0xFFFFFFFF;
Clock::time_point gArrival;

bool OnStatus(const CVAsyncUpdate* update)
{
    const auto now = Clock::now();
    {
        std::lock_guard<std::mutex> hold(gMutex);
        gLastSource = update->inputCount > 0 ? update->inputs[0] : 0xFFFF;
        gArrival = now;
    }
    gArrived.notify_all();
    return true;
}

void BM_CallbackLatency(benchmark::State& state)
{
    constexpr uint8_t kComPort = 63;
    ky::simnode::PtySerialTransport line;
    ky::simnode::SimNode node(line, 0x00123456);
    ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), line.SlavePath().c_str(), 1);
    CVCommMethod method{};
    method.settingType = 1;
    method.baud = 115200;
    method.utilityString = "";
    method.keepLinkOpen = 1;
    method.comID = kComPort;
    uint32_t zone = 0;
    if (Lib().CVInitZone(&method, nullptr, nullptr, &zone) != kSuccess ||
        Lib().CVPingNode(&zone, 0x00123456) != kSuccess ||
        Lib().VBIRegisterAsyncStatusCallback(&zone, 1, OnStatus) != kSuccess) {
        state.SkipWithError("zone");
        return;
    }
    std::vector<double> micros;
    uint16_t source = 0;
    for (auto _ : state) {
        ++source;
        const auto sent = Clock::now();
        node.SendStatusChange(1, source, 1);
        std::unique_lock<std::mutex> hold(gMutex);
        if (!gArrived.wait_for(hold, std::chrono::seconds(2), [&] { return gLastSource == source; })) {
            state.SkipWithError("no callback within 2 s");
            break;
        }
        const double us = std::chrono::duration<double, std::micro>(gArrival - sent).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    Lib().CVRemoveAsyncStatusCallback(&zone, 0x80000001, OnStatus);
    Lib().CVCommDestroy(&zone);
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_CallbackLatency)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
