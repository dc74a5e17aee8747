// Channel state and routing derivation: received records in, routes as
// aspi values and derived status/error records out.
#include "FakeDiscovery.h"
#include "LCManager.h"
#include "LSMInputHandler.h"
#include "LSMManager.h"
#include "LSM_ModelFactory.h"
#include "PVSource.h"
#include "VMComponent.h"

#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace ky {
namespace {

// Keeps a text form of every record handed to it.
class Recorder : public IAsyncUpdateHandler {
public:
    // One text per record in order of arrival; the tests compare texts and so need no access to
    // the record after the call.
    std::vector<std::string> records;
    void HandleAsyncData(const CVAsyncData* data) override
    {
        std::ostringstream text;
        // The data pointer is untyped, so dataType alone decides the cast: 0 is read as an update,
        // anything else as an error.
        if (data->dataType == 0) {
            const auto& u = *static_cast<const CVAsyncUpdate*>(data->data);
            // The hex setting lasts for the rest of the stream, so the channel lists come out in
            // hex too: 0xFFFF prints as ffff and 10 as a.
            text << std::hex << "S to=" << data->header->to << " from=" << data->header->from << " type=" << u.updateType
                 << " vm=" << u.vm << " A=";
            for (int i = 0; i < u.inputCount; ++i)
                text << u.inputs[i] << ",";
            text << " B=";
            for (int i = 0; i < u.outputCount; ++i)
                text << u.outputs[i] << ",";
        } else {
            const auto& e = *static_cast<const CVAsyncError*>(data->data);
            // The three values between the slashes are refinement, class and code, so fd/7/3 in an
            // expectation means refinement 0xfd, class 7, code 3. The cast makes msgClass print as
            // a number even if its type is a character type.
            text << std::hex << "E type=" << e.errorType << " " << e.errRefinement << "/" << e.errClass << "/"
                 << e.errCode << " class=" << unsigned(data->header->msgClass);
        }
        records.push_back(text.str());
    }
};

// Builds a model with one VM from a faked discovery. Records go in through input_, whose handler
// works on manager_; what the manager dispatches ends up in out_, and the resulting routes are
// read back from registry_.
class ChannelStateTest : public ::testing::Test {
public:
    void SetUp() override
    {
        test::FakeDiscovery discovery;
        discovery.vms = {test::MakeVM(1, 4, 6, 2, 0)};
        // Switch pairs count channels from 0, the model counts them from 1, hence {2, 5} for input
        // 3 and output 6.
        test::FakePreset routes{1, "", {{2, 5}}};             // input 3 to output 6
        test::FakePreset clears{2, "", {{0xFFFF, 0}, {1, 0xFFFF}}};  // output 1 and input 2 to none
        discovery.vms[0].presets = {routes, clears};
        LSM_ModelFactory factory;
        std::vector<VMComponent*> vms;
        std::vector<uint32_t> participants;
        ASSERT_TRUE(factory.BuildModel(discovery, registry_, vms, participants));
        for (VMComponent* vm : vms)
            manager_.AddVM(vm);
        manager_.SetDispatchHandler(&out_);
        vm_ = manager_.FindVM(1);
    }

    // Wraps the lists in a record and hands it to the input handler directly. The lists must fit
    // the arrays in CVAsyncUpdate, since std::copy does not check. Header and record are locals,
    // valid only during the call.
    void Receive(uint32_t type, uint32_t vm, std::vector<uint16_t> a, std::vector<uint16_t> b,
                 std::vector<uint16_t> c = {}, uint32_t dataType = 0)
    {
        CVAsyncHeader header;
        CVAsyncUpdate update;
        update.updateType = type;
        update.vm = vm;
        update.inputCount = static_cast<uint16_t>(a.size());
        update.outputCount = static_cast<uint16_t>(b.size());
        update.presetCount = static_cast<uint16_t>(c.size());
        std::copy(a.begin(), a.end(), update.inputs);
        std::copy(b.begin(), b.end(), update.outputs);
        std::copy(c.begin(), c.end(), update.presets);
        CVAsyncError error;
        // With a nonzero dataType the default error record is sent and the lists passed in play no
        // part.
        CVAsyncData data{&header, dataType == 0 ? static_cast<void*>(&update) : static_cast<void*>(&error), dataType};
        input_.HandleAsyncData(&data);
    }

    ChannelComponent* Input(uint32_t n) { return vm_->FindChannel(n, lsmkind::Input); }
    ChannelComponent* Output(uint32_t n) { return vm_->FindChannel(n, lsmkind::Output); }
    // The source values of an output's aspis.
    std::vector<uint32_t> Sources(uint32_t output)
    {
        std::vector<uint32_t> values;
        // Values come in the order of the output's aspis, so expectations are compared position by
        // position. The cast relies on property 0 of an output's aspi being a PVSource.
        for (uint32_t aspi : Output(output)->Aspis())
            values.push_back(static_cast<PVSource*>(registry_.GetProperty(aspi, 0))->GetValue());
        return values;
    }

    // The order of these members matters: manager_ is constructed with registry_ and input_ with
    // manager_, so each must be declared after the one it refers to.
    LCManager registry_;
    LSMManager manager_{registry_};
    LSMInputHandler input_{manager_};
    Recorder out_;
    VMComponent* vm_ = nullptr;
};

constexpr uint32_t kNone = 0xFFFF, kUnknown = 0xFFFD;
// Start of a status record in the Recorder's text form. The receiver is the address of VM 1, its
// number with the top bit set: 1 | 0x80000000.
const std::string kStatus = "S to=80000001 from=fabbed type=9 vm=1 ";

// One row of the table: act feeds the model, then records must equal everything dispatched, and
// the sources of one output are checked. An empty records list therefore demands silence.
struct Case {
    const char* name;
    std::function<void(ChannelStateTest&)> act;
    std::vector<std::string> records;
    uint32_t output;                 // output to check (0: none)
    std::vector<uint32_t> sources;   // its aspis' values; empty: the input's aspis (see fed)
    uint32_t fedBy = 0;              // input whose aspis feed the output
};

// The parameter is an index into Cases(), not the case itself.
class ChannelStateCases : public ChannelStateTest, public ::testing::WithParamInterface<int> {};

const Case& CaseAt(int i);

TEST_P(ChannelStateCases, Apply)
{
    const Case& c = CaseAt(GetParam());
    c.act(*this);
    // Compares the whole list, so a surplus record or a changed order fails just as a missing one
    // does.
    EXPECT_EQ(out_.records, c.records) << c.name;
    if (c.output != 0) {
        std::vector<uint32_t> expected = c.sources;
        // A nonzero fedBy replaces the listed sources: the output's first aspi must be fed by the
        // input's first, the second by the second.
        if (c.fedBy != 0)
            expected = Input(c.fedBy)->GetAspis();
        EXPECT_EQ(Sources(c.output), expected) << c.name;
    }
}

const std::vector<Case>& Cases()
{
    // Built once and kept until the program ends, so references from CaseAt stay valid. Channel
    // and preset numbers in records count from 0: preset entry 0 applies preset 1, whose pair {2,
    // 5} comes back as A=2, B=5. Entry 1 applies preset 2; its pair {0xFFFF, 0} is reported as
    // A=ffff, B=0, while {1, 0xFFFF} names no output and gives no record.
    static const std::vector<Case> cases = {
        {"Change 2->5 routes input 3 to output 6; the origin is not evaluated",
         [](ChannelStateTest& t) { t.Receive(1, 1, {2}, {5}); }, {}, 6, {}, 3},
        {"Local preset routes input 3 to output 6 and reports it",
         [](ChannelStateTest& t) { t.Receive(5, 1, {}, {}, {0}); }, {kStatus + "A=2, B=5,"}, 6, {}, 3},
        {"Local preset to none reports the output disconnected",
         [](ChannelStateTest& t) { t.Receive(5, 1, {}, {}, {1}); }, {kStatus + "A=ffff, B=0,"}, 1, {kNone, kNone}},
        {"Fragmented pair is dropped",
         [](ChannelStateTest& t) { t.Receive(1, 1, {0xFFFE}, {5}); }, {}, 6, {kUnknown, kUnknown}},
        {"Fragmented single input of many outputs is dropped",
         [](ChannelStateTest& t) { t.Receive(9, 1, {0xFFFE}, {1, 2}); }, {}, 2, {kUnknown, kUnknown}},
        {"Many inputs to one output (fragmented source)",
         [](ChannelStateTest& t) { t.Receive(1, 1, {0, 1}, {0xFFFE}); }, {}, 1, {kUnknown, kUnknown}},
        {"Disconnect all sets every output to none without a report",
         [](ChannelStateTest& t) { t.Receive(3, 1, {}, {}); }, {}, 4, {kNone, kNone}},
        {"Change to all routes input 2 everywhere",
         [](ChannelStateTest& t) { t.Receive(2, 1, {1}, {}); }, {}, 5, {}, 2},
        {"Unknown VM gives one error record",
         [](ChannelStateTest& t) { t.Receive(1, 9, {1}, {1}); }, {"E type=2 fd/7/1 class=fd"}, 0, {}},
        {"Unknown channel stops a pairwise update after the earlier pairs",
         [](ChannelStateTest& t) { t.Receive(1, 1, {0, 10, 1}, {0, 1, 2}); }, {"E type=2 fd/7/3 class=fd"}, 1, {}, 1},
        {"Unknown preset is skipped, the next applied",
         [](ChannelStateTest& t) { t.Receive(5, 1, {}, {}, {7, 0}); },
         {"E type=2 fd/7/d class=fd", kStatus + "A=2, B=5,"}, 6, {}, 3},
        {"Gain set changes nothing", [](ChannelStateTest& t) { t.Receive(4, 1, {1}, {1}); }, {}, 2, {kUnknown, kUnknown}},
        {"Error record changes nothing", [](ChannelStateTest& t) { t.Receive(1, 1, {1}, {1}, {}, 1); }, {}, 2,
         {kUnknown, kUnknown}},
        {"Counts beyond the list are not followed",
         [](ChannelStateTest& t) {
             CVAsyncHeader header;
             CVAsyncUpdate update;
             update.updateType = 5;
             update.vm = 1;
             update.presetCount = 0xFFFF;  // 128 entries read at most
             // Every entry names preset 1, so the route is the same however many are read. Only
             // one status record is expected, because applying the preset again changes no source.
             for (auto& p : update.presets)
                 p = 0;
             CVAsyncData data{&header, &update, 0};
             t.input_.HandleAsyncData(&data);
         },
         {kStatus + "A=2, B=5,"}, 6, {}, 3},
    };
    return cases;
}

// The index is not checked; the range given to the suite below ends at the number of cases.
const Case& CaseAt(int i)
{
    return Cases()[i];
}

// Each case on a fresh model.
INSTANTIATE_TEST_SUITE_P(Records, ChannelStateCases, ::testing::Range(0, static_cast<int>(Cases().size())));

TEST_F(ChannelStateTest, OriginIsResetAndFragmentationReported)
{
    Receive(1, 1, {2}, {5});
    // A received change leaves no last state behind, in contrast to the direct Evaluate calls
    // further down.
    EXPECT_EQ(Output(6)->GetLastState(), ChannelComponent::kNoState);

    // Output 1 fed by input 1 on its first aspi and input 2 on its second.
    manager_.SetChannelState(Input(1), Output(1), false);
    ASSERT_EQ(out_.records, std::vector<std::string>{kStatus + "A=0, B=0,"});
    LSMChangeSet split;
    // Only the second aspi of output 1 is changed, and directly in the registry, so the record
    // that follows comes from the output being notified. Its two aspis now belong to inputs 1 and
    // 2, which no single input number can express; A is therefore 0xFFFE, while B is still output
    // 1 counted from 0.
    split.Add(new LSMProperty(0, Output(1)->Aspis()[1], new PVSource(Input(2)->Aspis()[1])));
    registry_.UpdateData(split);
    ASSERT_EQ(out_.records.size(), 2u);
    EXPECT_EQ(out_.records[1], kStatus + "A=fffe, B=0,");  // not decremented

    // The same sources twice: one record at most.
    Output(2)->Evaluate({kNone, kNone});
    // The first call adds the third record. This one finds the state it has already reported and
    // adds none.
    Output(2)->Evaluate({kNone, kNone});
    EXPECT_EQ(out_.records.size(), 3u);
    // Inputs report nothing.
    Input(1)->SendUpdate(3);
    EXPECT_EQ(out_.records.size(), 3u);
}

TEST_F(ChannelStateTest, ResetLastLogicalState)
{
    Output(2)->Evaluate({kNone, kNone});
    struct Row {
        uint32_t vm, kind, number;
        bool result;
    };
    // Kind 3 is an input and kind 4 an output; the call succeeds only where the target exists.
    // Output 6 is the last one, so 6 gives true and 7 false, and VM 9 fails whatever the kind. The
    // first row, with VM 0xFFFFFFFF, succeeds although its kind is 0.
    const Row rows[] = {{0xFFFFFFFF, 0, 0, true}, {1, 1, 0, true}, {9, 1, 0, false}, {1, 2, 1, false},
                        {1, 3, 4, true},          {1, 4, 6, true}, {1, 4, 7, false}, {9, 4, 1, false}};
    for (const Row& row : rows) {
        // Gives output 2 a state again before each row, since an earlier row may have cleared it.
        Output(2)->Evaluate({kNone, kNone});
        EXPECT_EQ(manager_.ResetLastLogicalState(row.vm, row.kind, row.number), row.result)
            << row.vm << "/" << row.kind << "/" << row.number;
    }
    Output(2)->Evaluate({kNone, kNone});
    manager_.ResetLastLogicalState(1, 4, 2);
    EXPECT_EQ(Output(2)->GetLastState(), ChannelComponent::kNoState);
    // Kinds 0 and 5 for a given VM throw, unlike kind 2 in the table, which only returns false.
    EXPECT_THROW(manager_.ResetLastLogicalState(1, 0, 0), std::invalid_argument);
    EXPECT_THROW(manager_.ResetLastLogicalState(1, 5, 0), std::invalid_argument);
}

} // namespace
} // namespace ky
