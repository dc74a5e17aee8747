// Saving and re-reading the enclosure data of 16 slots x 16 connectors x 50
// registers against the demo device.
#include "CorvaneRegistration.h"
#include "devices/DemoDevice.h"
#include "model/Enclosure.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSlots = 16;
constexpr int kRegisters = 50;

std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("bench_enclosure_" + std::to_string(::getpid()) + name))
        .string();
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

void BM_SaveAndReadEnclosureData(benchmark::State& state)
{
    corvane::RegisterCorvaneClasses();
    const std::string initPath = TempPath("_init.xml");
    const std::string dataPath = TempPath("_data.xml");
    std::ofstream(initPath) << InitFileText();
    tdl::TindrelData initFile;
    initFile.InitToRead(initPath);
    tdl::TindrelController controller;
    controller.Init(&initFile);
    controller.GetDeviceNames("Option_Name_All", "");
    controller.InitDevice("Tarn-HD15");
    corvane::CVNode node;
    node.kynetID = 0x12AB34;
    node.deviceType = corvane::CVProductType_SorvikD;
    tdl::Enclosure enclosure;
    enclosure.SetNodeBasics(node);
    enclosure.DefineSlotPops(std::vector<int32_t>(kSlots, 0xC020), kSlots, &initFile);
    tdl::DemoDevice device;

    int64_t values = 0;
    for (auto _ : state) {
        tdl::TindrelData data;
        data.InitToWrite(initFile, dataPath);
        if (!data.WriteEnclosureData(enclosure, controller, device, nullptr))
            state.SkipWithError("write failed");
        tdl::TindrelData back;
        back.InitToRead(dataPath);
        std::vector<int32_t> slots;
        back.GetSlotPops(node.kynetID, slots);
        for (int16_t connector = 1; connector <= kSlots * 16; ++connector)
            for (int r = 0; r < kRegisters; ++r) {
                int16_t value = 0;
                values += back.ReadChannelRegisterValue(value, enclosure, "Tarn-HD15", connector, 0,
                                                        "Register_" + std::to_string(r));
            }
    }
    state.counters["values"] = benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
    std::remove(initPath.c_str());
    std::remove(dataPath.c_str());
}
BENCHMARK(BM_SaveAndReadEnclosureData)->Unit(benchmark::kMillisecond);

} // namespace
