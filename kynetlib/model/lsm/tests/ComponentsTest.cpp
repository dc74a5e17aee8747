// Components, the property registry and the builder.
#include "ChannelComponent.h"
#include "LCManager.h"
#include "LSMBuilder.h"
#include "PVSource.h"
#include "VMComponent.h"
#include "Visitor.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ky {
namespace {

// Notes the order of visits as a letter and a number. It never descends itself: Accept does the
// walking, so the list shows the order Accept chose.
class RecordingVisitor : public Visitor {
public:
    std::vector<std::string> seen;
    void VisitPreset(PresetComponent& p) override { seen.push_back("P" + std::to_string(p.GetNumber())); }
    void VisitChannel(ChannelComponent& c) override
    {
        seen.push_back((c.GetKind() == lsmkind::Input ? "I" : "O") + std::to_string(c.GetNumber()));
    }
    void VisitVM(VMComponent& vm) override { seen.push_back("VM" + std::to_string(vm.GetNumber())); }
};

// An observer that records every notification.
class Observer : public LSMComponent {
public:
    std::vector<std::vector<uint32_t>> updates;  // aspis of each change set
    void Accept(Visitor&) override {}
    void Accept(Visitor&, bool) override {}
    void Update(const LSMChangeSet& changes) override
    {
        std::vector<uint32_t> aspis;
        for (const LSMProperty* p : changes.Properties())
            aspis.push_back(p->GetAspi());
        // Sorted so that expectations do not depend on the order in which the change set returns
        // its properties.
        std::sort(aspis.begin(), aspis.end());
        updates.push_back(aspis);
    }
};

// Gives 0xDEAD when the registry returns null or a value of another type, since dynamic_cast
// yields null for both. That keeps "nothing entered" apart from 0xFFFD, an entered but unknown
// source.
uint32_t SourceOf(const LCManager& registry, uint32_t aspi)
{
    const auto* source = dynamic_cast<const PVSource*>(registry.GetProperty(aspi, 0));
    return source != nullptr ? source->GetValue() : 0xDEAD;
}

TEST(LSMComponents, VMTablesAndLookups)
{
    LCManager registry;
    VMComponent vm(2, "n", "d", 3, 1, 0);
    // The input table has 4 entries; NumInputs leaves out the unused entry 0.
    EXPECT_EQ(vm.NumInputs(), 3u);
    EXPECT_EQ(vm.GetAddress(), 0x80000002u);
    EXPECT_TRUE(vm.SetChannel(new ChannelComponent(registry, 2, 3, "", "", {1, 2}, lsmkind::Input)));
    // Entry 0 exists but is empty, whereas 4 is already the table size; both must give null.
    EXPECT_EQ(vm.FindChannel(0, lsmkind::Input), nullptr);
    EXPECT_EQ(vm.FindChannel(4, lsmkind::Input), nullptr);
    EXPECT_NE(vm.FindChannel(3, lsmkind::Input), nullptr);
    EXPECT_EQ(vm.FindChannel(3, lsmkind::VirtualMatrix), nullptr);

    // A number equal to the table size is refused and stays the caller's.
    ChannelComponent beyond(registry, 2, 4, "", "", {9}, lsmkind::Input);
    // The channel is a local variable, so a table that took it would later delete an object on the
    // stack.
    EXPECT_FALSE(vm.SetChannel(&beyond));
    EXPECT_EQ(vm.FindChannel(4, lsmkind::Input), nullptr);

    EXPECT_EQ(vm.PresetTableSize(), 1u);
    vm.SetPreset(new PresetComponent(2, 5, "", ""));
    EXPECT_EQ(vm.PresetTableSize(), 8u);  // 1, 2, 4, 8
    EXPECT_NE(vm.GetPreset(5), nullptr);
    // Index 8 is one past the last entry and must give null, not a read beyond the table.
    EXPECT_EQ(vm.GetPreset(8), nullptr);
    EXPECT_EQ(vm.NumPresets(), 1u);
}

TEST(LSMComponents, ValuesDefaultsAndVisitOrder)
{
    PVSource a(7), b(7);
    LCManager registry;
    ChannelComponent origin(registry, 1, 1, "", "", {}, lsmkind::Output);
    // Only b gets an origin, so the equality below also shows that origins are ignored.
    b.AddOrigin(&origin);
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_FALSE(a.Equals(nullptr));
    std::unique_ptr<LSMPropertyValue> clone(b.Clone());
    // The clone copies the set of pointers, so it refers to the same channel object and not to a
    // copy of it.
    EXPECT_EQ(static_cast<PVSource*>(clone.get())->GetOrigins().count(&origin), 1u);
    EXPECT_EQ(PVSource().GetValue(), 0xFFFDu);

    // Observer passes nothing to its base, which makes the base's default name, description and
    // kind visible.
    Observer defaulted;
    EXPECT_EQ(defaulted.GetName(), "Default");
    EXPECT_EQ(defaulted.GetDescription(), "Default");
    EXPECT_EQ(defaulted.GetKind(), 0u);

    VMComponent vm(1, "", "", 1, 1, 0);
    vm.SetChannel(new ChannelComponent(registry, 1, 1, "", "", {1}, lsmkind::Input));
    vm.SetChannel(new ChannelComponent(registry, 1, 1, "", "", {0x20000001}, lsmkind::Output));
    vm.SetPreset(new PresetComponent(1, 1, "", ""));
    // Two visitors, because seen only grows and a shared one would mix both walks.
    RecordingVisitor first, last;
    vm.Accept(first, false);
    vm.Accept(last, true);
    EXPECT_EQ(first.seen, (std::vector<std::string>{"VM1", "I1", "O1", "P1"}));
    EXPECT_EQ(last.seen, (std::vector<std::string>{"I1", "O1", "P1", "VM1"}));
}

TEST(LCManager, UpdateDataStoresChangesAndNotifiesEachObserverOnce)
{
    LCManager registry;
    Observer channel, other;
    registry.AddObserver(10, 0, &channel);
    registry.AddObserver(10, 0, &channel);  // stays once
    registry.AddObserver(11, 0, &channel);
    registry.AddObserver(11, 0, &other);

    LSMChangeSet first;
    first.Add(new LSMProperty(0, 10, new PVSource(1)));
    first.Add(new LSMProperty(0, 11, new PVSource(2)));
    registry.UpdateData(first);
    ASSERT_EQ(channel.updates.size(), 1u);  // one call for both aspis
    EXPECT_EQ(channel.updates[0], (std::vector<uint32_t>{10, 11}));
    // The second observer is registered for aspi 11 alone and is still called once for the set.
    EXPECT_EQ(other.updates.size(), 1u);
    EXPECT_EQ(SourceOf(registry, 10), 1u);

    // Equal values change nothing and notify nobody.
    registry.UpdateData(first);
    EXPECT_EQ(channel.updates.size(), 1u);

    // Only the aspi that really changed is passed on.
    LSMChangeSet second;
    second.Add(new LSMProperty(0, 10, new PVSource(1)));
    second.Add(new LSMProperty(0, 11, new PVSource(3)));
    registry.UpdateData(second);
    ASSERT_EQ(channel.updates.size(), 2u);
    EXPECT_EQ(channel.updates[1], (std::vector<uint32_t>{11}));

    // Nobody observes aspi 99: stored anyway.
    LSMChangeSet lonely;
    lonely.Add(new LSMProperty(0, 99, new PVSource(5)));
    registry.UpdateData(lonely);
    EXPECT_EQ(SourceOf(registry, 99), 5u);

    // One removal is enough although the channel was added twice for aspi 10. Its registration for
    // aspi 11 is not touched.
    registry.RemoveObserver(10, 0, &channel);
    std::set<LSMComponent*> observers;
    registry.GetObservers(10, 0, observers);
    EXPECT_TRUE(observers.empty());

    std::set<uint32_t> aspis;
    registry.SetProperty(3, 0, new PVSource(5));
    // The search compares by value, not by object: aspi 99 got its 5 from the set above, aspi 3
    // from the line before.
    registry.FindAspisWithValue(0, PVSource(5), aspis);
    EXPECT_EQ(std::vector<uint32_t>(aspis.begin(), aspis.end()), (std::vector<uint32_t>{3, 99}));
    EXPECT_THROW(registry.GetProperty(3, 1), std::out_of_range);
}

TEST(LSMBuilder, BuildsVMsChannelsPresetsAndParticipants)
{
    LCManager registry;
    LSMBuilder builder(registry);
    builder.AddParticipant(0x300, {}, {}, 0);
    builder.AddParticipant(0x100, {}, {}, 0);
    builder.AddParticipant(0x300, {}, {}, 0);
    // Participants come back sorted and without the duplicate, whatever the order of adding.
    EXPECT_EQ(builder.GetParticipants(), (std::vector<uint32_t>{0x100, 0x300}));

    builder.DefineVM(30, 0x80000009, "dropped", nullptr);  // replaced before any channel
    builder.DefineVM(30, 0x80000002, "a-name-longer-than-twenty-four", nullptr);
    // The length of the list is what counts: four entries give 4 inputs, and the two lists of one
    // below add up to 2 outputs.
    builder.SetVMIO(0, {1, 2, 3, 4}, 0, 0);
    builder.SetVMIO(1, {1}, 0, 0);
    builder.SetVMIO(1, {1}, 0, 0);  // a list of one adds one
    builder.AddChannel(0, {1, 2});
    builder.AddChannel(0, {3});  // appended to input 1
    const uint32_t output = 1;
    builder.BuildSystemASPI(1, 0x300, &output, {7});  // output 2, enclosure position 1
    builder.DefineLocalPreset(1, nullptr, nullptr);
    builder.AddPresetSwitch(0, {1});
    // Written with try because the message matters too: index 7 counts from 0, and the text names
    // the channel as #8.
    try {
        builder.AddPresetSwitch(7, {0});
        FAIL() << "missing input accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "LSM file syntax error.  Local Preset refers to non-existant input channel #8");
    }
    EXPECT_THROW(builder.AddPresetOutputs({0}), std::runtime_error);  // output 1 absent

    // The list is indexed by VM number. Address 0x80000002 is VM 2, so there are entries 0 to 2.
    ASSERT_EQ(builder.VMs().size(), 3u);
    EXPECT_EQ(builder.VMs()[0], nullptr);
    VMComponent* vm = builder.VMs()[2];
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(vm->GetName().size(), 24u);
    EXPECT_EQ(vm->NumInputs(), 4u);
    EXPECT_EQ(vm->NumOutputs(), 2u);
    EXPECT_EQ(vm->GetFlags(), 2u);  // size of the first aspi list
    EXPECT_EQ(vm->FindChannel(1, lsmkind::Input)->GetAspis(), (std::vector<uint32_t>{1, 2, 3}));
    ChannelComponent* out = vm->FindChannel(2, lsmkind::Output);
    ASSERT_NE(out, nullptr);
    // Works out to 0x20080007: 0x20000000, plus 1 shifted left by 19 (0x80000), plus 7. The 1
    // matches the index of 0x300 in the sorted participant list.
    EXPECT_EQ(out->GetAspis(), (std::vector<uint32_t>{0x20000000u | (1u << 19) | 7u}));
    EXPECT_EQ(SourceOf(registry, out->GetAspis()[0]), 0xFFFDu);  // no source known yet
    EXPECT_EQ(SourceOf(registry, 1), 0xDEADu);                    // inputs enter nothing
    // One switch is left from the valid call; the two that threw added nothing.
    EXPECT_EQ(vm->FindPreset(1)->Switches().size(), 1u);

    // The VMs now belong to the test, which deletes its one VM while the registry its channels
    // were built with still exists.
    std::vector<VMComponent*> taken = builder.ReleaseVMs();
    ASSERT_EQ(taken.size(), 1u);
    delete taken[0];

    LSMBuilder empty(registry);
    EXPECT_THROW(empty.BuildSystemASPI(0, 1, nullptr, {1}), std::runtime_error);
    // Neither SetVMIO nor AddChannel follows, so the preset below is defined on a VM without
    // channels and must be refused.
    empty.DefineVM(30, 0x80000001, nullptr, nullptr);
    EXPECT_THROW(empty.DefineLocalPreset(1, nullptr, nullptr), std::runtime_error);  // VM has no channel
}

} // namespace
} // namespace ky
