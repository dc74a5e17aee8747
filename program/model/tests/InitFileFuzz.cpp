// Feeds arbitrary bytes as the init file through the reading path of the
// program's start-up: open, bind the controller, list the products and load
// the first of them. Only the model's own errors may come out.
//
// Kept fast (the fuzzer needs many inputs a second): the input is a file in
// memory (FuzzInputFile), and only the first kProducts products are loaded,
// since each load walks the same reader over the same document again.
#include "FuzzInputFile.h"
#include "error/ProgramError.h"
#include "model/Globals.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr size_t kProducts = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tdl::test::FuzzInputFile input = [] {
        tdl::SetMessageHook([](const std::string&) {});
        return tdl::test::FuzzInputFile("tindrel_init_fuzz.xml");
    }();
    input.Write(data, size);
    tdl::TindrelData initFile;
    if (!initFile.InitToRead(input.Path()))
        return 0;
    try {
        tdl::TindrelController controller;
        controller.Init(&initFile);
        std::vector<std::string> names = controller.GetDeviceNames("Option_Name_All", "");
        if (names.size() > kProducts)
            names.resize(kProducts);
        for (const std::string& name : names) {
            try {
                controller.InitDevice(name);
                for (int16_t i = 0; i < controller.GetI2CRegisterCount(); ++i)
                    controller.GetI2CRegister(i)->value();
                controller.GetCommLinkNames(name, "");
            } catch (const plat::ProgramError&) {
            }
        }
    } catch (const plat::ProgramError&) {
    }
    return 0;
}
