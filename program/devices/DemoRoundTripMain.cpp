// Loads every product of an init file through the controller and runs a
// round trip through the demo device: each register gets a value, all are
// written, the model is cleared, all are read back and compared.
// Usage: tindrel_demo_round_trip <init file>
#include "devices/DemoDevice.h"
#include "error/ProgramError.h"
#include "model/ConnectToProduct.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"

#include <iostream>
#include <string>

namespace {

constexpr int32_t kVendorId = 0x7A31;

// Registers that differ in address get different values.
int32_t PatternFor(const tdl::RegisterObject& reg, int index)
{
    int32_t max = reg.MaxValue();
    // The maximum serves as a bit mask, so the result has no bit that the maximum lacks and cannot
    // exceed it. Index 1 at address 16 gives 37 + 176 + 5 = 218; a maximum of 255 keeps 218, a
    // maximum of 15 leaves 10.
    int32_t value = static_cast<int32_t>(
        (static_cast<uint32_t>(index) * 37u + static_cast<uint32_t>(reg.Address()) * 11u + 5u) &
        static_cast<uint32_t>(max));
    // The model is cleared to 0 before the read, so a pattern of 0 would match even if nothing
    // came back.
    return value == 0 ? 1 : value;
}

} // namespace

// Exit code 0 means that no register differed, 1 that some did or a ProgramError was raised, and 2
// that the arguments or the init file were unusable.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <init file>\n";
        return 2;
    }
    const std::string path = argv[1];
    try {
        tdl::TindrelData initFile;
        if (!initFile.InitToRead(path)) {
            std::cerr << "cannot open " << path << " as an init file: " << initFile.LastErrorText() << "\n";
            return 2;
        }
        initFile.CheckVendorID(kVendorId);
        tdl::TindrelController controller;
        controller.Init(&initFile);
        std::cout << "Init file " << path << ", version " << controller.GetInitFileVersion() << "\n";

        int failures = 0;
        for (const std::string& product : controller.GetDeviceNames("Option_Name_All", "")) {
            controller.InitDevice(product);
            // A new device for each product starts with an empty store, so no value written for an
            // earlier product can be read back here.
            tdl::DemoDevice device;
            tdl::ConnectToProduct(device, controller);

            const int16_t count = controller.GetI2CRegisterCount();
            for (int16_t i = 0; i < count; ++i) {
                auto reg = controller.GetI2CRegister(i);
                reg->value(PatternFor(*reg, i));
            }
            controller.WriteI2CRegister(device, "");
            // Without this clearing, the comparison below would find the values set above and pass
            // whatever the read did.
            for (int16_t i = 0; i < count; ++i)
                controller.GetI2CRegister(i)->value(0);
            controller.ReadI2CRegister(device, "");
            int mismatches = 0;
            for (int16_t i = 0; i < count; ++i) {
                auto reg = controller.GetI2CRegister(i);
                // The expected value is computed again from the same register and index instead of
                // being stored, so PatternFor must depend on nothing that the write or the read
                // changes.
                if (reg->value() != PatternFor(*reg, i)) {
                    ++mismatches;
                    std::cerr << "  " << product << ": register " << reg->Name() << " read back " << reg->value()
                              << ", wrote " << PatternFor(*reg, i) << "\n";
                }
            }
            failures += mismatches;
            std::cout << product << ": " << count << " registers, " << controller.GetPropertyCount()
                      << " properties, comm links";
            for (const std::string& link : controller.GetCommLinkNames(product, ""))
                std::cout << " \"" << link << "\"";
            std::cout << ", round trip " << (mismatches == 0 ? "ok" : "FAILED") << "\n";
        }
        std::cout << (failures == 0 ? "All registers read back as written." : "Some registers differ.") << "\n";
        return failures == 0 ? 0 : 1;
    } catch (const plat::ProgramError& err) {
        // The error ends the whole run: products after the failing one are not tried.
        std::cerr << "error " << err.Number() << " raised from " << err.Source() << ": " << err.Description() << "\n";
        return 1;
    }
}
