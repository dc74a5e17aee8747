#pragma once
// Walks the component tree of the model; the LSM file writer is one.

namespace ky {

class PresetComponent;
class ChannelComponent;
class VMComponent;

class Visitor {
public:
    virtual void VisitPreset(PresetComponent& preset) = 0;
    virtual void VisitChannel(ChannelComponent& channel) = 0;
    virtual void VisitVM(VMComponent& vm) = 0;

protected:
    ~Visitor() = default;
};

} // namespace ky
