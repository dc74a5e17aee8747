#pragma once
// Writes the model as an LSM file ("|"-separated text, version 0.0.1) on an
// output stream the caller opened: the version line at construction, then
// the participants, then each VM as it is visited with its children after it.
// Call Finish after the last VM: it completes the blocks of a VM whose last
// channels are absent.
//
// Every block (inputs, outputs, local presets) of a VM is followed by one
// empty line, an empty block included, so that the reader, which skips one
// line after each block, stays in step; a channel missing from the VM's
// table is written as an empty aspi line, so aspi lines stay positional.
// Throws std::runtime_error from the constructor when the stream has failed.
#include "LSMStateTable.h"
#include "Visitor.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace ky {

class LSMExporter : public Visitor {
public:
    explicit LSMExporter(std::ostream& out);

    void VisitPreset(PresetComponent& preset) override;
    void VisitChannel(ChannelComponent& channel) override;
    void VisitVM(VMComponent& vm) override;
    virtual void VisitParticipants(std::vector<uint32_t> participants);
    virtual void VisitGlobal(uint8_t index, const LSMStateTableList& tables);
    virtual void VisitState(const LSMStateTableList& tables);

    void Finish();

private:
    void EndOfGroup(uint32_t kind);
    void CloseInputs();
    void CloseOutputs();
    void WriteTable(uint8_t index, const LSMStateTable& table);

    std::ostream& out_;
    int32_t inputsLeft_ = -1;
    int32_t outputsLeft_ = -1;
    int32_t presetsLeft_ = -1;
    uint32_t nextInput_ = 1;
    uint32_t nextOutput_ = 1;
};

} // namespace ky
