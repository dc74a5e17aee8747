// Saving the enclosure data of Tarn-HD15 boards (16 connectors a slot, 50
// registers) against the demo device and reading every value back, beside
// a plain pugixml parse and save of the same saved file in the same run.
// Arguments: slots. 1, 16 and 64 slots hold as many values as 4x4, 16x16
// and 32x32 connectors of 50 registers (800, 12,800 and 51,200 values).
// Counters: ratio = the median of ours / the median of the pugixml baseline
// (both timed in every iteration, one after the other); ours_ms and
// baseline_ms are those medians; values = values written and read back;
// write_ms, save_ms, load_ms and read_ms are the medians of our parts
// (values into the document, the save, opening the saved file, reading
// every value back), parse_ms and print_ms those of the baseline's.
// BM_EnclosureSaveOfOpenedFile times the next Save of such a file.
#include "BenchRun.h"
#include "CorvaneRegistration.h"
#include "devices/DemoDevice.h"
#include "model/Enclosure.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kConnectorsPerSlot = 16;
constexpr int kRegisters = 50;
using Clock = std::chrono::steady_clock;

// A memory file system where there is one: the atomic save waits for the
// disk's flush and the plain save does not, and on a busy shared disk that
// wait would hide the work measured here.
std::string TempPath(const std::string& name)
{
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                      : std::filesystem::temp_directory_path();
    return (folder / ("bench_enclosure_" + std::to_string(::getpid()) + name)).string();
}

std::string InitFileText()
{
    std::ostringstream x;
    x << "<SignalTindrel version=\"2.5.0\"><VID>7A31</VID><FunctionalComponent><Name>Enclosure IO Board</Name>"
         "<Option><Product name=\"Tarn-HD15\"><ProductDescription><Name>Tarn-HD15</Name><PID>102</PID>"
         "<BoardID>C020</BoardID><ConfigInterface>I2C</ConfigInterface>"
         "<CVProductType>CVProductType_SorvikD</CVProductType><IProductClassName>Tarn_HD15IOBoard"
         "</IProductClassName></ProductDescription></Product></Option><Attributes><I2CAttributes>"
         "<RegisterWordSize>1</RegisterWordSize><RegisterList baseAddress=\"0A00\" description=\"Video\">";
    for (int r = 0; r < kRegisters; ++r)
        x << "<Register><Address>" << r << "</Address><RegisterName>Register_" << r << "</RegisterName></Register>";
    x << "</RegisterList></I2CAttributes></Attributes></FunctionalComponent></SignalTindrel>";
    return x.str();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The init file, its product and an enclosure of Tarn-HD15 boards in every
// slot, read through the demo device.
struct Board {
    explicit Board(int slots)
    {
        corvane::RegisterCorvaneClasses();
        std::ofstream(initPath) << InitFileText();
        initFile.InitToRead(initPath);
        controller.Init(&initFile);
        controller.GetDeviceNames("Option_Name_All", "");
        controller.InitDevice("Tarn-HD15");
        node.kynetID = 0x12AB34;
        node.deviceType = corvane::CVProductType_SorvikD;
        enclosure.SetNodeBasics(node);
        enclosure.DefineSlotPops(std::vector<int32_t>(static_cast<size_t>(slots), 0xC020),
                                 static_cast<int16_t>(slots), &initFile);
    }
    ~Board() { std::remove(initPath.c_str()); }

    const std::string initPath = TempPath("_init.xml");
    tdl::TindrelData initFile;
    tdl::TindrelController controller;
    corvane::CVNode node;
    tdl::Enclosure enclosure;
    tdl::DemoDevice device;
};

void BM_EnclosureSaveAndReadBack(benchmark::State& state)
{
    const int slots = static_cast<int>(state.range(0));
    Board board(slots);
    tdl::TindrelData& initFile = board.initFile;
    tdl::TindrelController& controller = board.controller;
    const corvane::CVNode& node = board.node;
    tdl::Enclosure& enclosure = board.enclosure;
    tdl::DemoDevice& device = board.device;
    const std::string dataPath = TempPath("_data.xml");
    const std::string plainPath = TempPath("_plain.xml");
    std::vector<std::string> names;
    for (int r = 0; r < kRegisters; ++r)
        names.push_back("Register_" + std::to_string(r));

    int64_t values = 0;
    std::vector<double> ours;
    std::vector<double> plain;
    enum Part { kWrite, kSave, kLoad, kRead, kParse, kPrint, kParts };
    std::vector<double> parts[kParts];
    for (auto _ : state) {
        const auto start = Clock::now();
        tdl::TindrelData data;
        data.InitToWrite(initFile, dataPath);
        if (!data.WriteEnclosureData(enclosure, controller, device, nullptr))
            state.SkipWithError("write failed");
        const auto written = Clock::now();
        if (!data.SaveFile())
            state.SkipWithError("save failed");
        const auto saved = Clock::now();
        tdl::TindrelData back;
        back.InitToRead(dataPath);
        const auto loaded = Clock::now();
        std::vector<int32_t> boardIds;
        back.GetSlotPops(node.kynetID, boardIds);
        for (int16_t connector = 1; connector <= slots * kConnectorsPerSlot; ++connector)
            for (const std::string& name : names) {
                int16_t value = 0;
                values += back.ReadChannelRegisterValue(value, enclosure, "Tarn-HD15", connector, 0, name);
            }
        const auto middle = Clock::now();
        // The baseline: the XML library alone parses and saves the same file.
        pugi::xml_document document;
        if (!document.load_file(dataPath.c_str()))
            state.SkipWithError("plain parse failed");
        const auto parsed = Clock::now();
        if (!document.save_file(plainPath.c_str(), "  "))
            state.SkipWithError("plain save failed");
        const auto end = Clock::now();
        ours.push_back(Seconds(middle - start) * 1000.0);
        plain.push_back(Seconds(end - middle) * 1000.0);
        parts[kWrite].push_back(Seconds(written - start) * 1000.0);
        parts[kSave].push_back(Seconds(saved - written) * 1000.0);
        parts[kLoad].push_back(Seconds(loaded - saved) * 1000.0);
        parts[kRead].push_back(Seconds(middle - loaded) * 1000.0);
        parts[kParse].push_back(Seconds(parsed - middle) * 1000.0);
        parts[kPrint].push_back(Seconds(end - parsed) * 1000.0);
        state.SetIterationTime(Seconds(middle - start));
    }
    const double oursMs = benchrun::Median(ours);
    const double plainMs = benchrun::Median(plain);
    state.counters["values"] = static_cast<double>(values) / static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursMs;
    state.counters["baseline_ms"] = plainMs;
    state.counters["ratio"] = plainMs > 0 ? oursMs / plainMs : 0.0;
    const char* partNames[kParts] = {"write_ms", "save_ms", "load_ms", "read_ms", "parse_ms", "print_ms"};
    for (int p = 0; p < kParts; ++p)
        state.counters[partNames[p]] = benchrun::Median(parts[p]);
    std::remove(dataPath.c_str());
    std::remove(plainPath.c_str());
}
BENCHMARK(BM_EnclosureSaveAndReadBack)->Arg(1)->Arg(16)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

// The next Save of a file saved before: open it, write every value again
// over the values it holds, save. Counters: write_ms and save_ms are the
// medians of the write (opening included) and of the save.
void BM_EnclosureSaveOfOpenedFile(benchmark::State& state)
{
    Board board(static_cast<int>(state.range(0)));
    const std::string dataPath = TempPath("_opened.xml");
    {
        tdl::TindrelData first;
        first.InitToWrite(board.initFile, dataPath);
        if (!first.WriteEnclosureData(board.enclosure, board.controller, board.device, nullptr) || !first.SaveFile())
            state.SkipWithError("first save failed");
    }
    std::vector<double> write;
    std::vector<double> save;
    for (auto _ : state) {
        const auto start = Clock::now();
        tdl::TindrelData data;
        if (!data.InitToRead(dataPath) ||
            !data.WriteEnclosureData(board.enclosure, board.controller, board.device, nullptr))
            state.SkipWithError("write failed");
        const auto written = Clock::now();
        if (!data.SaveFile())
            state.SkipWithError("save failed");
        const auto end = Clock::now();
        write.push_back(Seconds(written - start) * 1000.0);
        save.push_back(Seconds(end - written) * 1000.0);
        state.SetIterationTime(Seconds(end - start));
    }
    state.counters["write_ms"] = benchrun::Median(write);
    state.counters["save_ms"] = benchrun::Median(save);
    std::remove(dataPath.c_str());
}
BENCHMARK(BM_EnclosureSaveOfOpenedFile)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
