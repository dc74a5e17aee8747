// Feeds arbitrary bytes as a data file through the readers of data files:
// the controller's load of a saved product, and the enclosure readers and
// the board-product lookup of the data-file class. Only the model's own
// errors may come out. The input is a file in memory (FuzzInputFile).
#include "CorvaneRegistration.h"
#include "FuzzInputFile.h"
#include "error/ProgramError.h"
#include "model/Enclosure.h"
#include "model/Globals.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"
#include "xml/XmlElement.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The init file the data files are checked against.
const char kInitFile[] = R"(<SignalTindrel version="2.5.0"><VID>7A31</VID>
<FunctionalComponent><Name>Comp One</Name><Option>
<Product name="Alpha"><ProductDescription><Name>Alpha</Name><PID>1A2B</PID><BoardID>C4A0</BoardID>
<ConfigInterface>I2C</ConfigInterface><CVProductType>CVProductType_SorvikD</CVProductType>
<IProductClassName>WirelynIOBoard</IProductClassName></ProductDescription>
<CommLink><Name>Demo</Name><Protocol>CVSignalProcessing</Protocol></CommLink></Product>
</Option><Attributes><I2CAttributes><RegisterWordSize>1</RegisterWordSize>
<RegisterList baseAddress="0A00" description="Video">
<Register><Address>1</Address><RegisterName>Volume</RegisterName></Register>
<Register><Address>2</Address><RegisterName>Dep One</RegisterName></Register>
</RegisterList></I2CAttributes></Attributes></FunctionalComponent></SignalTindrel>)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tdl::test::FuzzInputFile init("tindrel_data_fuzz_init.xml");
    static tdl::test::FuzzInputFile input("tindrel_data_fuzz_data.xml");
    static tdl::TindrelData* initFile = [] {
        tdl::SetMessageHook([](const std::string&) {});
        corvane::RegisterCorvaneClasses();
        init.Write(kInitFile, sizeof kInitFile - 1);
        auto* file = new tdl::TindrelData;
        file->InitToRead(init.Path());
        return file;
    }();
    input.Write(data, size);
    const std::string& dataPath = input.Path();
    // Text that is no XML document is refused alike by every reader: one
    // reader's refusal (its message and log) is enough of it.
    if (!plat::XmlElement().LoadXml(std::string_view(reinterpret_cast<const char*>(data), size))) {
        tdl::TindrelData dataFile;
        dataFile.InitToRead(dataPath);
        return 0;
    }

    tdl::TindrelController controller;
    try {
        controller.Init(initFile);
        controller.GetDeviceNames("Option_Name_All", "");
        controller.InitDevice("Alpha");
        controller.InitDeviceFromFile(dataPath);
    } catch (const plat::ProgramError&) {
    }

    tdl::TindrelData dataFile;
    if (!dataFile.InitToRead(dataPath))
        return 0;
    auto guarded = [](auto call) {
        try {
            call();
        } catch (const plat::ProgramError&) {
        }
    };
    std::vector<corvane::CVNode> records;
    guarded([&] { dataFile.GetAllEnclosures(records); });
    for (const corvane::CVNode& node : records) {
        std::vector<int32_t> slots;
        guarded([&] { dataFile.GetSlotPops(node.kynetID, slots); });
        tdl::Enclosure enclosure;
        enclosure.SetNodeBasics(node);
        for (int16_t connector = 0; connector < 3; ++connector)
            for (int16_t direction = 0; direction < 3; ++direction) {
                int16_t value = 0;
                guarded([&] {
                    dataFile.ReadChannelRegisterValue(value, enclosure, "Wirelyn", connector, direction, "Volume");
                });
            }
        for (int32_t slot : slots) {
            std::shared_ptr<tdl::IProduct> product;
            guarded([&] { dataFile.GetProduct(product, slot, node.deviceType); });
        }
    }
    return 0;
}
