#pragma once
// Turns a description of the switching system, given one call at a time (by
// the LSM file reader or the discovery build), into model components: VMs,
// their channels with aspis, their local presets, and the sorted participant
// list. New output channels enter their aspis in the registry as "no source
// known yet" (0xFFFD).
//
// Expected order: AddParticipant for every node; per VM DefineVM, SetVMIO
// for inputs and outputs, AddChannel for every channel, then per local
// preset DefineLocalPreset and its switch calls. Errors are thrown as
// std::runtime_error; what was built so far stays in the builder.
//
// The builder owns the VMs it built until the caller takes them with
// ReleaseVMs; a discarded builder deletes them (and their channels leave the
// registry). One thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ky {

class LCManager;
class VMComponent;

class LSMBuilder {
public:
    // The pending VM record (also the layout of the discovery's VM definition).
    struct VMRecord {
        uint16_t number = 0;
        uint16_t inputs = 0;
        uint16_t outputs = 0;
        std::string description;  // at most 64 characters
        std::string name;         // at most 24 characters
    };

    explicit LSMBuilder(LCManager& registry);
    ~LSMBuilder();
    LSMBuilder(const LSMBuilder&) = delete;
    LSMBuilder& operator=(const LSMBuilder&) = delete;

    // kind is not used; the VM number is the low 16 bits of the address.
    virtual void DefineVM(uint16_t kind, uint32_t address, const char* name, const char* description);
    // direction 0 or 2: input count, 1: output count; a list of one element
    // adds one instead of setting the count.
    virtual void SetVMIO(uint32_t direction, const std::vector<uint16_t>& channels, uint32_t unused1,
                         uint32_t unused2);
    virtual void SetIOName(uint32_t unused);
    virtual void DefineLocalPreset(uint16_t number, const char* name, const char* description);
    virtual void AddPresetSwitch(uint16_t input, const std::vector<uint16_t>& outputs);
    virtual void AddPresetInputs(const std::vector<uint16_t>& inputs);
    virtual void AddPresetOutputs(const std::vector<uint16_t>& outputs);
    // aspi = direction << 29 | position of the node among the participants << 19 | element.
    virtual void BuildSystemASPI(uint16_t channel, uint32_t node, const uint32_t* direction,
                                 const std::vector<uint16_t>& elements);
    virtual void AddParticipant(uint32_t address, const std::vector<uint32_t>& unused1,
                                const std::vector<uint32_t>& unused2, uint32_t unusedKind);
    // Channel index (0-based); the kind comes from bit 29 of the first aspi.
    // An empty list creates no channel (its kind is unknown).
    virtual void AddChannel(uint16_t channel, std::vector<uint32_t> aspis);

    // The VM list indexed by VM number (null where none), still owned.
    const std::vector<VMComponent*>& VMs() const { return vms_; }
    // Hands the non-null VMs over, in VM-number order; the builder keeps none.
    std::vector<VMComponent*> ReleaseVMs();
    std::vector<uint32_t> GetParticipants() const { return participants_; }

private:
    void MaterialisePendingVM(uint32_t flags);
    VMComponent* CurrentVM() const;
    class ChannelComponent* RequireChannel(uint16_t index, uint32_t kind) const;

    std::vector<uint32_t> participants_;
    std::vector<VMComponent*> vms_;
    int32_t currentVM_ = -1;
    LCManager& registry_;
    std::unique_ptr<VMRecord> pending_;
    int32_t currentPreset_ = -1;
};

} // namespace ky
