// The C interface from outside (dlopen, exports by name):
// - model queries on a generated configuration file of 64 virtual matrices
//   with 256 sources and 256 destinations each: the matrix names and every
//   channel name of one matrix, each beside the same query on a small file
//   with the same answer (64 matrices of one channel but the queried one),
//   and one channel;
// - callback latency: a simulated node in this process on a pseudo-terminal
//   (mapped as a COM port) sends a status change; the time until the status
//   callback runs on the library's delivery thread, with the median and the
//   99th percentile over the run.
#include "BenchRun.h"
#include "ClientTestSupport.h"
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

using client::Lib;

constexpr uint16_t kQueriedMatrix = 32;

// 64 matrices on one enclosure, each with `channels` sources and
// destinations, but the queried one, which has 256 in both files: the large
// file and the small one give the same answers.
std::string Configuration(const char* tag, int channels)
{
    const fs::path file =
        fs::temp_directory_path() / ("capi_bench_" + std::to_string(::getpid()) + "_" + tag + ".vorm");
    std::ofstream out(file);
    out << "declare sorvik256 core \"Main enclosure\" 0x00100000\n    io slot 1 = 0xC4A0\nend declare\n\n";
    for (int vm = 1; vm <= kMatrices; ++vm) {
        const int n = vm == kQueriedMatrix ? kChannels : channels;
        out << "define matrix" << vm << " \"Matrix " << vm << "\" " << vm << "\n";
        out << "    input [1 .. " << n << "]\n        core direct (1 .. " << n << ")\n";
        out << "    output [1 .. " << n << "]\n        core direct (1 .. " << n << ")\n";
        out << "end define\n\n";
    }
    return file.string();
}

const std::string& LargeConfiguration()
{
    static const std::string path = Configuration("large", kChannels);
    return path;
}

const std::string& SmallConfiguration()
{
    static const std::string path = Configuration("small", 1);
    return path;
}

uint32_t OpenFileZone(const std::string& path)
{
    CVCommMethod method{};
    method.utilityString = path.c_str();
    uint32_t zone = 0;
    if (Lib().CVInitZone(&method, nullptr, nullptr, &zone) != kSuccess) return 0;
    return zone;
}

uint32_t OpenLargeFileZone() { return OpenFileZone(LargeConfiguration()); }

// One query on the large file and the same on the small file in every
// iteration. Counters: p50_us and p99_us of the large file, small_p50_us,
// ratio = the large file's median / the small file's (1: independent of
// the file's size).
template <typename Query>
void AgainstSmallFile(benchmark::State& state, Query query)
{
    uint32_t large = OpenFileZone(LargeConfiguration());
    uint32_t small = OpenFileZone(SmallConfiguration());
    if (large == 0 || small == 0) {
        state.SkipWithError("a file zone did not open");
        return;
    }
    std::vector<double> ours;
    std::vector<double> baseline;
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool largeDone = query(large);
        const auto middle = Clock::now();
        const bool smallDone = query(small);
        const auto end = Clock::now();
        if (!largeDone || !smallDone) {
            state.SkipWithError("the query failed");
            break;
        }
        ours.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
        baseline.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double p50 = benchrun::Median(ours);
    const double smallP50 = benchrun::Median(baseline);
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = benchrun::Percentile(ours, 0.99);
    state.counters["small_p50_us"] = smallP50;
    state.counters["ratio"] = smallP50 > 0 ? p50 / smallP50 : 0.0;
    Lib().CVCommDestroy(&large);
    Lib().CVCommDestroy(&small);
}

void BM_MatrixNames(benchmark::State& state)
{
    std::vector<CVNameRow24> rows(kMatrices);
    AgainstSmallFile(state, [&](uint32_t& zone) {
        const bool done = Lib().CVGetVMNames(&zone, rows.data(), kMatrices) == kSuccess;
        benchmark::DoNotOptimize(rows.data());
        return done;
    });
}
BENCHMARK(BM_MatrixNames)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ChannelNamesOfOneMatrix(benchmark::State& state)
{
    std::vector<CVNameRow24> rows(2 * kChannels);
    AgainstSmallFile(state, [&](uint32_t& zone) {
        const bool done = Lib().CVGetVCNames(&zone, kQueriedMatrix, 2, rows.data(), 2 * kChannels) == kSuccess;
        benchmark::DoNotOptimize(rows.data());
        return done;
    });
    state.SetItemsProcessed(state.iterations() * 2 * kChannels);
}
BENCHMARK(BM_ChannelNamesOfOneMatrix)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SingleChannel(benchmark::State& state)
{
    uint32_t zone = OpenLargeFileZone();
    CVVirtualChannel channel{};
    uint16_t n = 0;
    for (auto _ : state) {
        if (Lib().CVGetSingleVC(&zone, kQueriedMatrix, uint16_t(n % kChannels), &channel, 1) != kSuccess)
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
    CVCommMethod method = client::SerialMethod(kComPort);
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
BENCHMARK(BM_CallbackLatency)->UseManualTime()->Iterations(benchrun::Iterations(2000))->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove(LargeConfiguration(), ec);
    fs::remove(SmallConfiguration(), ec);
    return 0;
}
