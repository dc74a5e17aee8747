/*
 * Decodes a received status record and turns it into at most one manager call. The record is
 * checked first, then the list counts are cut to the array size, and then the update type picks
 * the operation. Channel and preset numbers are passed on 0-based as received; the manager adds 1
 * when it looks them up.
 */
#include "LSMInputHandler.h"

#include "LSMManager.h"

#include "CVAsyncUpdate.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <vector>

namespace ky {

namespace {
constexpr uint16_t kFragmented = 0xFFFE;

// The count comes from the record while the lists are fixed arrays, so a count of 200 is followed
// only to entry 128.
size_t Count(uint16_t count)
{
    return std::min<size_t>(count, CVAsyncUpdate::kListSize);
}
} // namespace

void LSMInputHandler::HandleAsyncData(const CVAsyncData* data)
{
    // The type must be checked before the cast: an error record, type 1, carries a CVAsyncError
    // behind the same pointer.
    if (data == nullptr || data->dataType != 0 || data->data == nullptr)
        return;
    const auto& update = *static_cast<const CVAsyncUpdate*>(data->data);
    const size_t a = Count(update.inputCount), b = Count(update.outputCount), c = Count(update.presetCount);
    switch (update.updateType) {
    case 1:  // Change
    case 9: {  // Status
        std::vector<uint32_t> inputs, outputs;
        if (a == b) {
            for (size_t i = 0; i < a; ++i) {
                // Without this test the marker would reach SetChannelState, which takes values
                // from 0xFFFC up as literal sources. Only this pair is dropped; later pairs still
                // count.
                if (update.inputs[i] == kFragmented || update.outputs[i] == kFragmented) {
                    Ky_Debug(3, "\n\n");
                    Ky_Debug(3, "Tossing FRAGMENTED update for VM %d input %d, output %d", update.vm,
                             update.inputs[i] + 1, update.outputs[i] + 1);
                    continue;
                }
                inputs.push_back(update.inputs[i]);
                outputs.push_back(update.outputs[i]);
            }
        } else if (a == 1 && update.inputs[0] == kFragmented) {
            Ky_Debug(3, "\n\n");
            Ky_Debug(3, "Tossing multi-outputs FRAGMENTED update for VM %d", update.vm);
        } else if (b == 1 && update.outputs[0] == kFragmented) {
            Ky_Debug(3, "\n\n");
            Ky_Debug(3, "Tossing multi-inputs FRAGMENTED update for VM %d", update.vm);
        } else if (b == 1) {
            for (size_t i = 0; i < a; ++i)
                if (LSMManager::IsChannelNumber(update.inputs[i]))
                    inputs.push_back(update.inputs[i]);
        } else {
            for (size_t i = 0; i < b; ++i)
                if (LSMManager::IsChannelNumber(update.outputs[i]))
                    outputs.push_back(update.outputs[i]);
        }
        // Also reached with both lists empty; the manager then only checks that the VM exists.
        manager_.SetChannelState(update.vm, inputs, outputs);
        break;
    }
    case 2: {  // ChangeToAll
        std::vector<uint32_t> inputs(update.inputs, update.inputs + a);
        manager_.ChangeToAll(update.vm, inputs);
        break;
    }
    case 3:  // DisconnectAll
        manager_.DisconnectAll(update.vm);
        break;
    case 5: {  // LocalPreset
        std::vector<uint32_t> presets(update.presets, update.presets + c);
        manager_.ApplyLocalPresets(update.vm, presets);
        break;
    }
    default:
        break;
    }
}

} // namespace ky
