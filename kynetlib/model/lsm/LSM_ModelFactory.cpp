/*
 * Creates the VM components of a model, either by querying a discovery back-end or by importing a
 * file. The discovery path reads the enclosures and VM numbers, then builds each VM with its own
 * LSMBuilder; the file path lets an importer fill one builder for everything. In both, ReleaseVMs
 * takes the finished VMs out of the builder before it goes out of scope. Failed results and
 * exceptions become a false return with a text in lastError_.
 */
#include "LSM_ModelFactory.h"

#include "ILSMDiscovery.h"
#include "LSMBuilder.h"
#include "LSMImporter.h"
#include "VMComponent.h"

#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/HexText.h"
#include "stack/diag/ResultCode.h"
#include "stack/diag/ResultCodeNames.h"

#include <algorithm>
#include <stdexcept>

namespace ky {

namespace {
constexpr uint32_t kEnclosureClass = 19;
constexpr uint16_t kPresetRoom = 1024;
constexpr uint16_t kSwitchRoom = 512;

// A field filled to its last byte has no terminating zero, so the scan is bounded by the size: a
// 24-character name in a 24-byte field comes back whole.
std::string Text(const char* field, size_t size)
{
    size_t length = 0;
    while (length < size && field[length] != 0)
        ++length;
    return std::string(field, length);
}
} // namespace

LSM_ModelFactory::LSM_ModelFactory() = default;
LSM_ModelFactory::~LSM_ModelFactory() = default;

std::string LSM_ModelFactory::GetLastError() const
{
    return lastError_;
}

std::string LSM_ModelFactory::ErrorText(uint32_t code)
{
    char buffer[32] = {};
    ResultCodeNames::Translate(code, buffer, sizeof buffer);
    return buffer;
}

bool LSM_ModelFactory::BuildModel(ILSMDiscovery& discovery, LCManager& registry, std::vector<VMComponent*>& vms,
                                  std::vector<uint32_t>& participants)
{
    try {
        const uint32_t linkKind = discovery.GetActiveLinkKind();
        // These link kinds are refused before anything is asked of the back-end.
        if (linkKind == 3 || linkKind == 5) {
            lastError_ = ErrorText(rc::UnsupportedOnCommLink);
            return false;
        }
        std::vector<uint32_t> addresses;
        uint32_t result = discovery.GetNodeAddresses(addresses, kEnclosureClass);
        if (result != rc::Success) {
            lastError_ = ErrorText(result);
            return false;
        }
        // Set before the VMs are read, so the caller's list is already replaced if a later step
        // fails.
        participants = addresses;
        std::vector<uint16_t> numbers;
        result = discovery.GetVMNumbers(numbers);
        if (result != rc::Success) {
            lastError_ = ErrorText(result);
            return false;
        }
        for (uint16_t number : numbers) {
            VMComponent* vm = BuildVM(discovery, registry, number);
            // This text replaces any that BuildVM stored, so the caller sees the VM number rather
            // than the cause.
            if (vm == nullptr) {
                lastError_ = "Unable to Create VM " + HexString(number);
                return false;
            }
            // Appends to the caller's vector at once, which is why VMs built before a failure
            // remain there.
            vms.push_back(vm);
        }
        return true;
    } catch (const std::exception& e) {
        Ky_Debug(2, "Exception caught from LSM::BuildModel(): %s\n", (std::string("Unable to create LSM:") + e.what()).c_str());
        lastError_ = e.what();
        return false;
    } catch (...) {
        // No message can be taken from an unknown exception, so the text of a general
        // communication failure stands in.
        Ky_Debug(2, "unknown exception caught from LSM::BuildModel()\n");
        lastError_ = ErrorText(rc::CommunicationFailure);
        return false;
    }
}

VMComponent* LSM_ModelFactory::BuildVM(ILSMDiscovery& discovery, LCManager& registry, uint16_t number)
{
    LSMBuilder builder(registry);
    LSMVMDefinition definition;
    uint32_t owner = 0;
    uint32_t result = discovery.GetVMDefinition(number, definition, owner, 2000);
    // InvalidDescription is tolerated: the VM is still built from the definition as filled in.
    if (result != rc::Success && result != rc::InvalidDescription) {
        lastError_ = ErrorText(result);
        return nullptr;
    }
    const std::string name = Text(definition.name, sizeof definition.name);
    const std::string description = Text(definition.description, sizeof definition.description);
    builder.DefineVM(30, number, name.c_str(), description.c_str());
    std::vector<uint16_t> inputs(definition.sources), outputs(definition.destinations);
    // Channel numbers given to the builder are 1-based: 3 sources give 1, 2, 3. The physical
    // channel queries below use 0-based indexes.
    for (uint16_t i = 0; i < definition.sources; ++i)
        inputs[i] = static_cast<uint16_t>(i + 1);
    for (uint16_t i = 0; i < definition.destinations; ++i)
        outputs[i] = static_cast<uint16_t>(i + 1);
    builder.SetVMIO(0, inputs, 0, 0);
    builder.SetVMIO(1, outputs, 0, 0);

    // AddChannel is given an index but no direction, so keep the order of inputs first, then
    // outputs.
    for (uint32_t direction = 0; direction < 2; ++direction) {
        const uint16_t count = direction == 0 ? definition.sources : definition.destinations;
        for (uint16_t index = 0; index < count; ++index) {
            std::vector<uint32_t> aspis;
            result = discovery.GetPhysicalChannels(number, direction, index, aspis);
            if (result != rc::Success)
                break;
            builder.AddChannel(index, std::move(aspis));
        }
    }

    std::vector<uint16_t> presets(kPresetRoom);
    // Holds the buffer's capacity going in and the number of presets coming out; it is cut to the
    // capacity afterwards so the loop stays inside the buffer.
    uint16_t presetCount = kPresetRoom;
    result = discovery.GetLPNumbers(number, presets.data(), presetCount);
    if (result == rc::Success) {
        presetCount = std::min(presetCount, kPresetRoom);
        // Switches lie as input and output side by side: switch 3 is at entries 6 and 7. The
        // buffer is reused for each preset.
        std::vector<uint16_t> pairs(size_t(kSwitchRoom) * 2);
        for (uint16_t p = 0; p < presetCount; ++p) {
            LSMPresetRecord record;
            result = discovery.GetSingleLP(number, presets[p], record);
            if (result != rc::Success)
                break;
            const std::string presetName = Text(record.name, sizeof record.name);
            const std::string presetDescription = Text(record.description, sizeof record.description);
            // Must come before the switches are added, since those calls do not name the preset
            // they belong to.
            builder.DefineLocalPreset(record.number, presetName.c_str(), presetDescription.c_str());
            uint16_t switches = kSwitchRoom;
            result = discovery.GetSingleLPContents(number, presets[p], switches, pairs.data());
            if (result != rc::Success)
                break;
            switches = std::min(switches, kSwitchRoom);
            for (uint16_t s = 0; s < switches; ++s) {
                const uint16_t in = pairs[2 * s], out = pairs[2 * s + 1];
                // 0xFFFF marks a missing side. Such a switch is stored with one channel only,
                // which LSMManager::ApplyLocalPresets treats as a disconnect.
                if (in == 0xFFFF)
                    builder.AddPresetOutputs({out});
                else if (out == 0xFFFF)
                    builder.AddPresetInputs({in});
                else
                    builder.AddPresetSwitch(in, {out});
            }
        }
    }

    // A failure while reading presets leaves its loop and arrives here, so one unreadable preset
    // refuses the whole VM.
    if (result != rc::Success) {
        lastError_ = ErrorText(result);
        return nullptr;
    }
    std::vector<VMComponent*> built = builder.ReleaseVMs();
    if (built.empty())
        return nullptr;
    // The builder made one VM; anything else would be a fault of the back-end.
    for (size_t i = 1; i < built.size(); ++i)
        delete built[i];
    return built.front();
}

bool LSM_ModelFactory::BuildModel(std::string path, LCManager& registry, std::vector<VMComponent*>& vms,
                                  std::vector<uint32_t>& participants)
{
    try {
        LSMBuilder builder(registry);
        LSMImporter importer;
        if (!importer.ImportFile(path, &builder)) {
            lastError_ = importer.GetLastError();
            return false;
        }
        // Assigned only after the import has succeeded. The assignment replaces the vector's
        // contents without deleting VMs it already held, unlike the discovery path, which appends.
        vms = builder.ReleaseVMs();
        participants = builder.GetParticipants();
        return true;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    } catch (...) {
        lastError_ = ErrorText(rc::CommunicationFailure);
        return false;
    }
}

} // namespace ky
