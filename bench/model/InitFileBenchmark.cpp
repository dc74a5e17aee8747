// Loading a large init file through the controller, next to a plain pugixml
// parse of the same file, and the advanced view's Save As of its product.
// Arguments: products and registers per product (20 x 500 as shipped files
// grow, one product of 500, 2,000 and 8,000 registers).
// BM_InitFileAgainstParse times both in every iteration, one after the other,
// so that load and allocator state hit both alike. Counters: ratio = median
// of ours / median of the parse; ours_ms and parse_ms are those medians.
// BM_SaveAs runs what the advanced view's Save As runs for one product of
// that many registers: a new data file, the product copied from the init
// file, every register's value written into it, the save. Counters: the
// medians write_ms (the document built) and save_ms (the file written, in a
// memory file system where there is one), per_register_us = median total /
// registers.
#include "BenchRun.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRegistersPerList = 100;
using Clock = std::chrono::steady_clock;

std::string Hex(int value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string GenerateInitFile(int products, int registers)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<SignalTindrel version=\"2.5.0\">\n  <VID>7A31</VID>\n";
    for (int p = 0; p < products; ++p) {
        const std::string product = "Product_" + std::to_string(p);
        x << "  <FunctionalComponent>\n    <Name>Component " << p << "</Name>\n    <Option>\n"
          << "      <Product name=\"" << product << "\">\n        <ProductDescription>\n"
          << "          <Name>" << product << "</Name>\n          <PID>" << Hex(0x100 + p, 4) << "</PID>\n"
          << "          <BoardID>" << Hex(0xC000 + p, 4) << "</BoardID>\n"
          << "          <ConfigInterface>I2C</ConfigInterface>\n        </ProductDescription>\n"
          << "        <CommLink><Name>Demo</Name><Protocol>CVSignalProcessing</Protocol></CommLink>\n"
          << "      </Product>\n    </Option>\n    <Attributes>\n      <I2CAttributes>\n"
          << "        <RegisterWordSize>1</RegisterWordSize>\n";
        for (int r = 0; r < registers; ++r) {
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
        for (int q = 0; q < registers / 10; ++q)
            x << "          <Property name=\"P" << q << "\"><UI>Range</UI><BitsDescriptor><Name>B" << q
              << "</Name><RegisterName>R" << p << "_" << q * 10 << "</RegisterName><ParentBit>0:7</ParentBit>"
              << "<BitIndex>0:7</BitIndex></BitsDescriptor></Property>\n";
        x << "        </PropertyList>\n      </I2CAttributes>\n    </Attributes>\n  </FunctionalComponent>\n";
    }
    x << "</SignalTindrel>\n";
    return x.str();
}

// A memory file system where there is one: the atomic save waits for the
// disk's flush, and on a busy shared disk that wait would hide the work.
std::string TempPath(const std::string& name)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm", ec)
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
    return (folder / ("bench_init_" + std::to_string(::getpid()) + name)).string();
}

// The init files written so far, removed at the end.
std::map<std::pair<int, int>, std::string>& InitFiles()
{
    static std::map<std::pair<int, int>, std::string> files;
    return files;
}

// The init file of that many products and registers, written once.
const std::string& InitPath(int products, int registers)
{
    std::string& path = InitFiles()[{products, registers}];
    if (path.empty()) {
        std::string name = "_";
        name += std::to_string(products);
        name += "x";
        name += std::to_string(registers);
        name += ".xml";
        path = TempPath(name);
        std::ofstream(path) << GenerateInitFile(products, registers);
    }
    return path;
}

int Products(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int Registers(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

// Open, bind, list the products and build the last one (the furthest search).
bool LoadAndInitDevice(const std::string& path, int registers)
{
    tdl::TindrelData initFile;
    if (!initFile.InitToRead(path))
        return false;
    tdl::TindrelController controller;
    controller.Init(&initFile);
    auto names = controller.GetDeviceNames("Option_Name_All", "");
    controller.InitDevice(names.back());
    benchmark::DoNotOptimize(controller.GetI2CRegisterCount());
    return controller.GetI2CRegisterCount() == registers;
}

void BM_ControllerLoadAndInitDevice(benchmark::State& state)
{
    const std::string& path = InitPath(Products(state), Registers(state));
    for (auto _ : state)
        if (!LoadAndInitDevice(path, Registers(state)))
            state.SkipWithError("init file refused");
}
BENCHMARK(BM_ControllerLoadAndInitDevice)->Args({20, 500})->Unit(benchmark::kMillisecond);

void BM_InitFileAgainstParse(benchmark::State& state)
{
    const std::string& path = InitPath(Products(state), Registers(state));
    std::vector<double> ours;
    std::vector<double> parse;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!LoadAndInitDevice(path, Registers(state)))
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
BENCHMARK(BM_InitFileAgainstParse)
    ->Args({20, 500})
    ->Args({1, 500})
    ->Args({1, 2000})
    ->Args({1, 8000})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(benchrun::MinTime(2.0));

// InitDevice alone on a file that is already open.
void BM_InitDeviceOnly(benchmark::State& state)
{
    tdl::TindrelData initFile;
    initFile.InitToRead(InitPath(Products(state), Registers(state)));
    tdl::TindrelController controller;
    controller.Init(&initFile);
    auto names = controller.GetDeviceNames("Option_Name_All", "");
    for (auto _ : state) {
        controller.InitDevice(names.back());
        benchmark::DoNotOptimize(controller.GetI2CRegisterCount());
    }
}
BENCHMARK(BM_InitDeviceOnly)->Args({20, 500})->Args({1, 8000})->Unit(benchmark::kMillisecond);

void BM_PlainPugixmlParse(benchmark::State& state)
{
    const std::string& path = InitPath(Products(state), Registers(state));
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str()))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
}
BENCHMARK(BM_PlainPugixmlParse)->Args({20, 500})->Args({1, 8000})->Unit(benchmark::kMillisecond);

void BM_SaveAs(benchmark::State& state)
{
    const int registers = Registers(state);
    tdl::TindrelData initFile;
    tdl::TindrelController controller;
    if (!initFile.InitToRead(InitPath(Products(state), registers))) {
        state.SkipWithError("init file refused");
        return;
    }
    controller.Init(&initFile);
    controller.InitDevice(controller.GetDeviceNames("Option_Name_All", "").back());
    // Values that differ from the defaults, as after a read of the board.
    for (int16_t i = 0; i < controller.GetI2CRegisterCount(); ++i)
        controller.GetI2CRegister(i)->value((i * 7) & 0xFF);
    const std::string dataPath = TempPath("_saved.xml");
    std::vector<double> write;
    std::vector<double> save;
    std::vector<double> total;
    for (auto _ : state) {
        const auto start = Clock::now();
        tdl::TindrelData file;
        if (!file.InitToWrite(initFile, dataPath) || !file.AddProduct(initFile, controller.deviceName()) ||
            !file.WriteSimpleData(controller))
            state.SkipWithError("write failed");
        const auto written = Clock::now();
        if (!file.SaveFile())
            state.SkipWithError("save failed");
        const auto end = Clock::now();
        write.push_back(std::chrono::duration<double, std::milli>(written - start).count());
        save.push_back(std::chrono::duration<double, std::milli>(end - written).count());
        total.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["write_ms"] = benchrun::Median(write);
    state.counters["save_ms"] = benchrun::Median(save);
    state.counters["per_register_us"] = benchrun::Median(total) * 1000.0 / registers;
    std::remove(dataPath.c_str());
}
BENCHMARK(BM_SaveAs)
    ->Args({1, 500})
    ->Args({1, 2000})
    ->Args({1, 8000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
    for (const auto& [shape, path] : InitFiles())
        std::remove(path.c_str());
    return 0;
}
