/*
 * Derives one state for a channel from the sources of its aspis and reports changes of that state
 * for outputs. The channel observes its aspis in the registry; Update collects one source per
 * aspi, Evaluate reduces them to a state, and FindConvergence looks for a channel of the same VM
 * whose own aspis equal those sources. SendUpdate then passes the result to the dispatch handler.
 * The last state is remembered between updates, so an unchanged result is not sent again.
 */
#include "ChannelComponent.h"

#include "kynetlib/model/monitor/IAsyncUpdateHandler.h"
#include "LCManager.h"
#include "LSMChangeSet.h"
#include "PVSource.h"
#include "Visitor.h"

#include "CVAsyncHeader.h"
#include "CVAsyncUpdate.h"
#include "stack/diag/DiagnosticLogs.h"

#include <cstdint>
#include <algorithm>

namespace ky {

// The registry is kept by reference and used again in the destructor, so it must outlive the
// channel.
ChannelComponent::ChannelComponent(LCManager& registry, uint32_t vm, uint32_t number, std::string name,
                                   std::string description, std::vector<uint32_t> aspis, uint32_t kind)
    : LSMComponent(kind, number, std::move(name), std::move(description)), vm_(vm), aspis_(std::move(aspis)),
      registry_(registry)
{
    // Reads the member, because the parameter has already been moved from.
    for (uint32_t aspi : aspis_)
        registry_.AddObserver(aspi, 0, this);
}

// Undoes each registration of the constructor, so the registry is not left with a pointer to a
// destroyed channel. This relies on aspis_ holding the same values as at construction.
ChannelComponent::~ChannelComponent()
{
    for (uint32_t aspi : aspis_)
        registry_.RemoveObserver(aspi, 0, this);
}

void ChannelComponent::Accept(Visitor& visitor)
{
    visitor.VisitChannel(*this);
}

void ChannelComponent::Accept(Visitor& visitor, bool)
{
    visitor.VisitChannel(*this);
}

// Builds sources in the order of aspis_, one entry per aspi, because FindConvergence compares by
// position. A change set may cover only some aspis; the rest are read from the registry.
void ChannelComponent::Update(const LSMChangeSet& changes)
{
    std::vector<uint32_t> sources;
    sources.reserve(aspis_.size());
    for (uint32_t aspi : aspis_) {
        const PVSource* found = nullptr;
        for (const LSMProperty* property : changes.Properties()) {
            if (property == nullptr || property->GetAspi() != aspi)
                continue;
            // The first PVSource for the aspi wins; a property with another type of value is
            // passed over.
            if (const auto* source = dynamic_cast<const PVSource*>(property->GetValue())) {
                found = source;
                break;
            }
        }
        if (found != nullptr) {
            // The value object is named by its address, as the trace always has.
            Ky_Debug(4, "looking for originating output for aspi %x in pvsource %x\n", aspi,
                     static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(found)));
            // This channel is among the origins of the change, so the whole update is dropped,
            // including sources already gathered. Resetting lastState_ makes the next evaluation
            // compare with kNoState instead of the state before this change.
            if (found->GetOrigins().count(this) != 0) {
                lastState_ = kNoState;
                if (GetKind() == lsmkind::Output)
                    Ky_Debug(2, "Ignoring update from originating output %d (VM %d)", GetNumber(), vm_);
                else
                    Ky_Debug(2, "Ignoring update from originating input %d (VM %d)", GetNumber(), vm_);
                return;
            }
            sources.push_back(found->GetValue());
        } else {
            const auto* current = dynamic_cast<const PVSource*>(registry_.GetProperty(aspi, 0));
            sources.push_back(current != nullptr ? current->GetValue() : lsmchannel::Unknown);
        }
    }
    Evaluate(sources);
}

// Unknown or None results only when all sources agree on it; a mixture goes to the search. An
// empty list satisfies the first test, so a channel without aspis is Unknown.
void ChannelComponent::Evaluate(const std::vector<uint32_t>& sources)
{
    uint32_t state;
    auto all = [&](uint32_t v) { return std::all_of(sources.begin(), sources.end(), [v](uint32_t s) { return s == v; }); };
    if (all(lsmchannel::Unknown)) {
        state = lsmchannel::Unknown;
    } else if (all(lsmchannel::None)) {
        state = lsmchannel::None;
    } else {
        Ky_Debug(2, "Testing for convergence of VM %d output %x", vm_, GetNumber());
        state = FindConvergence(sources, vm_);
    }
    if (state != lastState_)
        SendUpdate(static_cast<uint16_t>(state));
    lastState_ = state;
}

// Treats each source as an aspi and gathers its observers; the set drops a channel found through
// several sources. With sources {10, 11}, a channel of this VM with aspis {10, 11} matches, but
// one with {11, 10} or {10} does not. Returns the match's number, or Fragmented if there is none.
uint32_t ChannelComponent::FindConvergence(const std::vector<uint32_t>& sources, uint32_t vm)
{
    Ky_Debug(3, "Dumping my state: ");
    std::set<LSMComponent*> cousins;
    for (uint32_t source : sources) {
        Ky_Debug(3, "%d, ", source);
        registry_.GetObservers(source, 0, cousins);
    }
    Ky_Debug(3, "Found %d input cousins for this channel", static_cast<int>(cousins.size()));
    for (LSMComponent* component : cousins) {
        auto* cousin = dynamic_cast<ChannelComponent*>(component);
        if (cousin == nullptr)
            continue;
        Ky_Debug(2, "Testing against VM %d input %d", cousin->vm_, cousin->GetNumber());
        if (cousin->vm_ != vm) {
            Ky_Debug(3, "excluding because mismatched VM");
            continue;
        }
        Ky_Debug(3, "Comparing literals from input channel %d: ", cousin->GetNumber());
        for (uint32_t aspi : cousin->aspis_)
            Ky_Debug(3, "%d, ", aspi);
        if (cousin->aspis_ == sources) {
            Ky_Debug(2, "Found convergence!!!");
            return cousin->GetNumber();
        }
        Ky_Debug(3, "excluding because states != literals");
    }
    Ky_Debug(2, "Determined fragmentation!!!");
    return lsmchannel::Fragmented;
}

// Channel numbers count from 1 but the message counts from 0: output 3 fed by input 5 is sent as
// outputs[0] = 2 and inputs[0] = 4. The three special states are not numbers and stay unshifted.
void ChannelComponent::SendUpdate(uint16_t state)
{
    if (state != lsmchannel::None && state != lsmchannel::Fragmented && state != lsmchannel::Unknown)
        state = static_cast<uint16_t>(state - 1);
    Ky_Debug(2, "Sending update on VM %d, output %d with status %x", vm_, GetNumber(), state);
    if (GetKind() != lsmkind::Output)
        return;
    CVAsyncHeader header;
    header.to = vm_ | 0x80000000u;
    header.from = kStatusSource;
    header.msgClass = 0;
    header.version = 0;
    CVAsyncUpdate update;
    update.inputCount = update.outputCount = update.presetCount = 0;
    update.to = header.to;
    update.from = header.from;
    update.msgClass = header.msgClass;
    update.version = header.version;
    update.updateType = 9;  // Status
    update.vm = vm_;
    update.inputs[0] = state;
    update.inputCount = 1;
    update.outputs[0] = static_cast<uint16_t>(GetNumber() - 1);
    update.outputCount = 1;
    CVAsyncData data;
    // The data refers to local objects, so the handler must finish with them, or copy them, before
    // it returns.
    data.header = &header;
    data.data = &update;
    data.dataType = 0;
    if (dispatchHandler_ != nullptr)
        dispatchHandler_->HandleAsyncData(&data);
}

// Compares the aspis in order and leaves out lastState_, so two channels with equal configuration
// are equal whatever they last reported.
bool ChannelComponent::operator==(const ChannelComponent& other) const
{
    return LSMComponent::operator==(other) && vm_ == other.vm_ && aspis_ == other.aspis_;
}

} // namespace ky
