// Feeds arbitrary bytes as the init file through the reading path of the
// program's start-up: open, bind the controller, list the products and load
// each of them. Only the model's own errors may come out.
#include "error/ProgramError.h"
#include "model/Globals.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& InputPath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("tindrel_init_fuzz_" + std::to_string(::getpid()) + ".xml"))
            .string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        tdl::SetMessageHook([](const std::string&) {});
        std::atexit([] { std::remove(InputPath().c_str()); });
        return true;
    }();
    (void)quiet;
    {
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tdl::TindrelData initFile;
    if (!initFile.InitToRead(InputPath()))
        return 0;
    try {
        tdl::TindrelController controller;
        controller.Init(&initFile);
        std::vector<std::string> names = controller.GetDeviceNames("Option_Name_All", "");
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
