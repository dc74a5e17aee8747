// Loading a large init file (20 products x 500 registers) through the
// controller, next to a plain pugixml parse of the same file.
// BM_InitFileAgainstParse times both in every iteration, one after the other,
// so that load and allocator state hit both alike. Counters: ratio = median
// of ours / median of the parse; ours_ms and parse_ms are those medians.
#include "BenchRun.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kProducts = 20;
constexpr int kRegisters = 500;
constexpr int kRegistersPerList = 100;

std::string Hex(int value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string GenerateInitFile()
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<SignalTindrel version=\"2.5.0\">\n  <VID>7A31</VID>\n";
    for (int p = 0; p < kProducts; ++p) {
        const std::string product = "Product_" + std::to_string(p);
        x << "  <FunctionalComponent>\n    <Name>Component " << p << "</Name>\n    <Option>\n"
          << "      <Product name=\"" << product << "\">\n        <ProductDescription>\n"
          << "          <Name>" << product << "</Name>\n          <PID>" << Hex(0x100 + p, 4) << "</PID>\n"
          << "          <BoardID>" << Hex(0xC000 + p, 4) << "</BoardID>\n"
          << "          <ConfigInterface>I2C</ConfigInterface>\n        </ProductDescription>\n"
          << "        <CommLink><Name>Demo</Name><Protocol>CVSignalProcessing</Protocol></CommLink>\n"
          << "      </Product>\n    </Option>\n    <Attributes>\n      <I2CAttributes>\n"
          << "        <RegisterWordSize>1</RegisterWordSize>\n";
        for (int r = 0; r < kRegisters; ++r) {
            if (r % kRegistersPerList == 0) {
                if (r > 0)
                    x << "        </RegisterList>\n";
                x << "        <RegisterList baseAddress=\"" << Hex(0x0A00 + r / kRegistersPerList, 4)
                  << "\" description=\"List " << r / kRegistersPerList << "\">\n";
            }
            x << "          <Register><Address>" << Hex(r % kRegistersPerList, 2) << "</Address><RegisterName>R"
              << p << "_" << r << "</RegisterName><Description>register " << r << "</Description><Default>"
              << Hex(r & 0xFF, 2) << "</Default><Bits access=\"ReadWrite\" description=\"value\">0:7</Bits>";
            if (r % kRegistersPerList != kRegistersPerList - 1 && r % 10 == 0)
                x << "<Dependency>R" << p << "_" << r + 1 << "</Dependency>";
            x << "</Register>\n";
        }
        x << "        </RegisterList>\n        <PropertyList>\n";
        for (int q = 0; q < kRegisters / 10; ++q)
            x << "          <Property name=\"P" << q << "\"><UI>Range</UI><BitsDescriptor><Name>B" << q
              << "</Name><RegisterName>R" << p << "_" << q * 10 << "</RegisterName><ParentBit>0:7</ParentBit>"
              << "<BitIndex>0:7</BitIndex></BitsDescriptor></Property>\n";
        x << "        </PropertyList>\n      </I2CAttributes>\n    </Attributes>\n  </FunctionalComponent>\n";
    }
    x << "</SignalTindrel>\n";
    return x.str();
}

const std::string& InitPath()
{
    static const std::string path = [] {
        std::string p =
            (std::filesystem::temp_directory_path() / ("bench_init_" + std::to_string(::getpid()) + ".xml")).string();
        std::ofstream(p) << GenerateInitFile();
        return p;
    }();
    return path;
}

// Open, bind, list the products and build the last one (the furthest search).
bool LoadAndInitDevice(const std::string& path)
{
    tdl::TindrelData initFile;
    if (!initFile.InitToRead(path))
        return false;
    tdl::TindrelController controller;
    controller.Init(&initFile);
    auto names = controller.GetDeviceNames("Option_Name_All", "");
    controller.InitDevice(names.back());
    benchmark::DoNotOptimize(controller.GetI2CRegisterCount());
    return controller.GetI2CRegisterCount() == kRegisters;
}

void BM_ControllerLoadAndInitDevice(benchmark::State& state)
{
    const std::string& path = InitPath();
    for (auto _ : state)
        if (!LoadAndInitDevice(path))
            state.SkipWithError("init file refused");
}
BENCHMARK(BM_ControllerLoadAndInitDevice)->Unit(benchmark::kMillisecond);

void BM_InitFileAgainstParse(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string& path = InitPath();
    std::vector<double> ours;
    std::vector<double> parse;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!LoadAndInitDevice(path))
            state.SkipWithError("init file refused");
        const auto middle = Clock::now();
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str()))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
        const auto end = Clock::now();
        ours.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        parse.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double oursMs = benchrun::Median(ours);
    const double parseMs = benchrun::Median(parse);
    state.counters["ours_ms"] = oursMs;
    state.counters["parse_ms"] = parseMs;
    state.counters["ratio"] = parseMs > 0 ? oursMs / parseMs : 0.0;
}
BENCHMARK(BM_InitFileAgainstParse)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(benchrun::MinTime(2.0));

// InitDevice alone on a file that is already open.
void BM_InitDeviceOnly(benchmark::State& state)
{
    tdl::TindrelData initFile;
    initFile.InitToRead(InitPath());
    tdl::TindrelController controller;
    controller.Init(&initFile);
    auto names = controller.GetDeviceNames("Option_Name_All", "");
    for (auto _ : state) {
        controller.InitDevice(names.back());
        benchmark::DoNotOptimize(controller.GetI2CRegisterCount());
    }
}
BENCHMARK(BM_InitDeviceOnly)->Unit(benchmark::kMillisecond);

void BM_PlainPugixmlParse(benchmark::State& state)
{
    const std::string& path = InitPath();
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str()))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
}
BENCHMARK(BM_PlainPugixmlParse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Memory an iteration frees stays with the process: on a busy host the
    // page faults of memory given back and taken again would swamp both the
    // work measured and its baseline.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(InitPath().c_str());
    return 0;
}
