// System's forwarding members against a protocol library that records every
// call: argument checks, conversions, array queries and the late-bound table.
#include <functional>
#include <string>
#include <vector>

#include "StubLibrary.h"
#include "error/ProgramError.h"

using corvane::CVVirtualChannel;
using corvane::System;
using plat::ComValue;

// Opens one serial zone before each test, so the members under test find zone number 0 open; its
// handle shows up in the log as zone=0x1000.
class SystemForwarding : public StubLibrary {
protected:
    // The base SetUp has to run first, because NewSystem and the call log belong to it. The
    // assertion matters to the whole fixture: if the open does not give zone 0, SetUp fails
    // fatally and the test body is skipped.
    void SetUp() override {
        StubLibrary::SetUp();
        system_ = NewSystem();
        ASSERT_EQ(system_->OpenSerialZone(1), 0);
    }
    // The call log after the zone was opened.
    std::vector<std::string> Requests() {
        // Works on a copy of the log and drops its first entry, the call that opened the zone in
        // SetUp. Erasing the first element needs a log that isn't empty, which the successful open
        // in SetUp provides.
        auto calls = Calls();
        calls.erase(calls.begin());
        return calls;
    }
    std::unique_ptr<System> system_;
};

// Each row calls one member on a System of its own and expects three things together: a false
// result, kBadValueCode as the last error, and no new entry in the library's log.
TEST_F(SystemForwarding, RefusedArgumentsCallNothing) {
    const std::vector<int16_t> three = {1, 2, 3};
    const std::vector<int16_t> negative = {1, -2, 3};
    // As long as the count of 300 passed with it, so that row does not also ask for more elements
    // than the array has. A count of 255 is accepted in VmAndZoneArguments.
    const std::vector<int16_t> many(300, 1);
    int16_t out = 0;
    int32_t value = 0;
    CVVirtualChannel both;
    both.number = 1;
    both.direction = 2;
    CVVirtualChannel zeroth;
    zeroth.number = 0;
    const struct {
        const char* what;
        // Brings members with different results to one form, where true means success. The
        // name-space members return text, so their rows report whether the text is non-empty. The
        // lambdas hold references to the locals above and must run before the test returns.
        std::function<bool(System&)> call;
    } cases[] = {
        {"one-to-one size 0", [&](System& s) { return s.ExecuteOneToOne(three, three, 0); }},
        {"one-to-one size past the array", [&](System& s) { return s.ExecuteOneToOne(three, three, 4); }},
        {"one-to-one negative destination", [&](System& s) { return s.ExecuteOneToOne(three, negative, 3); }},
        {"switch negative source", [&](System& s) { return s.ExecuteSwitch(-1, 2); }},
        {"one-to-many count 0", [&](System& s) { return s.ExecuteOneToMany(1, three, 0); }},
        {"one-to-many negative destination", [&](System& s) { return s.ExecuteOneToMany(1, negative, 3); }},
        {"gain count 300", [&](System& s) { return s.ExecuteSetGain(many, 300, 0, 10); }},
        {"gain negative channel", [&](System& s) { return s.ExecuteAdjustGain(negative, 3, 0, 10); }},
        {"increment count 0", [&](System& s) { return s.ExecuteIncrementGain(three, 0, 0); }},
        {"gain setting negative channel", [&](System& s) { return s.RequestGainSetting(-1, 0, out); }},
        {"disconnect count 0", [&](System& s) { return s.ExecuteSourceDisconnect(three, 0); }},
        {"disconnect negative", [&](System& s) { return s.ExecuteDestinationDisconnect(negative, 3); }},
        {"one-to-all negative", [&](System& s) { return s.ExecuteOneToAll(-1); }},
        {"global preset 64", [&](System& s) { return s.ExecuteGlobalPreset(64); }},
        {"global preset -1", [&](System& s) { return s.ExecuteGlobalPreset(-1); }},
        {"define global preset -1", [&](System& s) { return s.DefineGlobalPreset(-1); }},
        {"define global preset 64", [&](System& s) { return s.DefineGlobalPreset(64); }},
        {"local presets negative", [&](System& s) { return s.ExecuteLocalPresets(negative, 3); }},
        {"status negative", [&](System& s) { return s.RequestStatus(-1, out); }},
        {"message iterations 0", [&](System& s) { return s.SetMessageText(1, "hi", 0); }},
        {"VC channel 0", [&](System& s) { return s.GetSingleVC(zeroth); }},
        {"VC both directions", [&](System& s) { return s.GetSingleVC(both); }},
        {"sig-proc negative address", [&](System& s) { return s.ConfigSigProcParam(-1, 0, 0, 0, 0, 1); }},
        {"sig-proc negative aspi", [&](System& s) { return s.ConfigSigProcParam(1, 0, -1, 0, 0, 1); }},
        {"sig-proc width 0", [&](System& s) { return s.ConfigSigProcParam(1, 0, 0, 0, 0, 1, 0); }},
        {"sig-proc width 5", [&](System& s) { return s.ConfigSigProcParam(1, 0, 0, 0, 0, 1, 5); }},
        {"sig-proc get negative param", [&](System& s) { return s.GetSigProcParam(1, 0, 0, 0, -1, value); }},
        {"trivant metrics address 0",
         [&](System& s) {
             corvane::CVTrivantMetrics m;
             return s.GetTrivantMetrics(0, m);
         }},
        {"fragmentation negative address", [&](System& s) { return s.EnableFragmentation(-1, true); }},
        {"cache operation 256", [&](System& s) { return s.CacheOperation(1, 256, 0); }},
        {"cache operation negative index", [&](System& s) { return s.CacheOperation(1, 1, -1); }},
        {"namespace address 0", [&](System& s) { return !s.GetNamespaceElement(0, 0, 0, 0).empty(); }},
        {"namespace negative key", [&](System& s) { return !s.GetNamespaceElement(1, 0, -1, 0).empty(); }},
        {"vm namespace negative vm", [&](System& s) { return !s.GetVMNamespaceElement(-1, 0, 0, 0).empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new System per row keeps the last error of one row from satisfying the check of the
        // next. The count is read after construction, so only what the member itself does is
        // measured.
        auto system = NewSystem();
        const int before = CallCount();
        EXPECT_FALSE(c.call(*system));
        EXPECT_EQ(system->lastError(), kBadValueCode);
        EXPECT_EQ(CallCount(), before);
    }
}

// The value goes out lowest byte first, cut into elements of the given width, with as many
// elements as its significant bytes need. 0x123456 has three such bytes, so at width 2 it takes
// two elements and is padded to 56 34 12 00. Zero still sends one element.
TEST_F(SystemForwarding, SignalProcessingValueBytes) {
    const struct {
        int32_t value;
        uint8_t width;
        const char* request;
    } cases[] = {
        {0x1234, 1, "width=1 count=2 bytes=34 12"},
        {0x55, 1, "width=1 count=1 bytes=55"},
        {0, 1, "width=1 count=1 bytes=00"},
        {0x123456, 2, "width=2 count=2 bytes=56 34 12 00"},
        {0x12345678, 3, "width=3 count=2 bytes=78 56 34 12 00 00"},
        {0x7FFFFFFF, 4, "width=4 count=1 bytes=ff ff ff 7f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ASSERT_TRUE(system_->ConfigSigProcParam(0x010203, 1, 7, 2, 9, c.value, c.width, 0));
        EXPECT_EQ(Requests().back(), std::string("CVSetSignalProcessingParameterRequest zone=0x1000 0x10203 dir=1 "
                                                 "aspi=7 sp=2 param=9 ") + c.request);
    }
    // A negative value raises a ProgramError instead of returning false with a code, unlike the
    // negative addresses and parameters in RefusedArgumentsCallNothing.
    EXPECT_THROW(system_->ConfigSigProcParam(1, 0, 0, 0, 0, -5), plat::ProgramError);
}

TEST_F(SystemForwarding, SignalProcessingReadConvertsTheWidthAsked) {
    // Written as two one-byte elements, 34 12. The reads below get these same bytes back, so the
    // number they return depends on the width asked for.
    ASSERT_TRUE(system_->ConfigSigProcParam(5, 0, 1, 2, 3, 0x1234, 1));
    int32_t value = 0;
    // One element of width 2 joins both bytes to 0x1234, low byte first. The read at width 1
    // further down takes the first byte alone and gives 0x34.
    ASSERT_TRUE(system_->GetSigProcParam(5, 0, 1, 2, 3, value, 2));
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(Requests().back(), "CVGetSignalProcessingParameterRequest zone=0x1000 0x5 dir=0 aspi=1 sp=2 param=3 "
                                 "width=2 count=1");
    ASSERT_TRUE(system_->GetSigProcParam(5, 0, 1, 2, 3, value, 1));
    EXPECT_EQ(value, 0x34);

    Force("CVGetSignalProcessingParameterRequest", 0xFF028002u);
    // A marker value: a failed read must leave the caller's variable as it was, so 77 has to
    // survive.
    value = 77;
    EXPECT_FALSE(system_->GetSigProcParam(5, 0, 1, 2, 3, value, 1));
    EXPECT_EQ(value, 77);
    // The last error is a double holding the code as an unsigned number: 0xFF028002 is 4278353922,
    // which a signed 32-bit integer could not hold.
    EXPECT_EQ(system_->lastError(), 4278353922.0);
}

// The caller never states a size. The member asks with room for 64 elements, asks again with 64
// more when that is too small, and finally cuts the vector to the count the library reported.
TEST_F(SystemForwarding, ArrayQueriesGrowBySixtyFour) {
    Counts(70, 4);
    std::vector<int16_t> numbers;
    EXPECT_EQ(system_->GetVMNumbers(numbers), 70);
    // 70 numbers do not fit into 64, so a second request with room for 128 follows. The vector is
    // then trimmed from 128 to 70, which the size and last-element checks confirm.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"CVGetVMNumbers zone=0x1000 size=64",
                                                    "CVGetVMNumbers zone=0x1000 size=128"}));
    ASSERT_EQ(numbers.size(), 70u);
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(numbers.back(), 70);

    Counts(64, 4);
    // The vector still holds the 70 numbers of the previous query, so this also shows that old
    // contents are replaced and not kept behind the new ones.
    EXPECT_EQ(system_->GetVMNumbers(numbers), 64); // exactly full: every element valid
    EXPECT_EQ(numbers.size(), 64u);

    std::vector<int16_t> slots;
    EXPECT_EQ(system_->GetIOSlotIDs(0x0102, slots), 4);
    EXPECT_EQ(slots, (std::vector<int16_t>{0, 2, 3, 4})); // the empty first slot counts

    Counts(5000, 2000); // more slots than the query ever asks for
    // The growth has a limit: the last request has room for 1024, and when even that is too small
    // the member returns 0 with the library's code instead of a partial list.
    EXPECT_EQ(system_->GetIOSlotIDs(0x0102, slots), 0);
    EXPECT_EQ(Requests().back(), "VBIGetIOSlotIDs zone=0x1000 0x102 size=1024");
    EXPECT_EQ(system_->lastError(), 4278321158.0); // 0xFF020006
}

TEST_F(SystemForwarding, VmAndZoneArguments) {
    // A matrix number of -1 stands for the default one, which reaches the library as vm=0. The
    // fourth argument is the zone number, and an explicit matrix is passed on unchanged.
    EXPECT_TRUE(system_->ExecuteSwitch(1, 2, -1));
    EXPECT_TRUE(system_->ExecuteSwitch(1, 2, 3, 0));
    EXPECT_TRUE(system_->ExecuteSwitch(1, 2, 3, 9)); // a number never handed out: entry 0
    EXPECT_EQ(Requests(), (std::vector<std::string>{"CVExecuteSwitch zone=0x1000 vm=0 1->2",
                                                    "CVExecuteSwitch zone=0x1000 vm=3 1->2",
                                                    "CVExecuteSwitch zone=0x1000 vm=3 1->2"}));
    // The count decides, not the length of the arrays: with 2 the pairs 4->7 and 5->8 are sent and
    // the third pair, 6->9, is left out.
    EXPECT_TRUE(system_->ExecuteOneToOne({4, 5, 6}, {7, 8, 9}, 2, 1));
    EXPECT_EQ(Requests().back(), "CVExecuteOneToOne zone=0x1000 vm=1 4->7 5->8");
    // 255 elements are still accepted. The gain of -15 arrives as its unsigned 16-bit pattern,
    // 65536 - 15 = 65521.
    EXPECT_TRUE(system_->ExecuteSetGain(std::vector<int16_t>(255, 3), 255, 1, -15));
    EXPECT_EQ(Requests().back(), "CVExecuteSetGain zone=0x1000 vm=0 first=3 count=255 type=1 gain=65521");
}

TEST_F(SystemForwarding, RebootKeepsItsCodeAlways) {
    // The failing ping leaves an error code behind. Without it the success code from opening the
    // zone would still stand, and the last check would prove nothing about RebootDevice.
    Force("CVPingNode", 0xFF028002u);
    EXPECT_FALSE(system_->PingDevice(0x10));
    system_->RebootDevice(0x10);
    EXPECT_EQ(system_->lastError(), kSuccessCode);
}

TEST_F(SystemForwarding, SingleChannelNamesFromTheVmNameSpaces) {
    CVVirtualChannel channel;
    channel.number = 1;
    channel.direction = 1;
    // One call makes two library requests with the same keys: name space 1 supplies the name and
    // name space 4 the description. The stub builds its answer from the name space and the keys,
    // so each text shows which request it came from.
    ASSERT_TRUE(system_->GetSingleVC(channel, 2));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"VBIGetVMNamespaceElement zone=0x1000 vm=2 ns=1 keys=2,0",
                                                    "VBIGetVMNamespaceElement zone=0x1000 vm=2 ns=4 keys=2,0"}));
    EXPECT_EQ(channel.name, "ns1-2-0");
    EXPECT_EQ(channel.description, "ns4-2-0");

    Force("VBIGetVMNamespaceElement", 0x0102000Du);
    // The member still reports success when the name-space request answers with this code. The
    // placeholder must replace the name that the first call left in the same object.
    ASSERT_TRUE(system_->GetSingleVC(channel, 2));
    EXPECT_EQ(channel.name, "<unavailable>");
}

TEST_F(SystemForwarding, TrivantNodeStateRoom) {
    // Longer than the 18 elements the member works with and filled with 7, so that a write past
    // the 18th element would show.
    std::vector<int16_t> values(20, 7);
    EXPECT_EQ(system_->GetTrivantNodeState(0x30, corvane::TrivantStage_Center, 5, values), 3);
    EXPECT_EQ(Requests().back(), "CVTrivantNodeStateRequest zone=0x1000 0x30 0 stage=1 node=5 0 room=18");
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[2], 12);
    // The three values returned are followed by -1 up to index 17. The result 3 tells the caller
    // how many entries are real.
    EXPECT_EQ(values[3], -1);
    EXPECT_EQ(values[17], -1);
    EXPECT_EQ(values[18], 7); // past the 18 the member uses
    // One element short of the 18 the member needs, which raises a ProgramError and not just a
    // failure code.
    std::vector<int16_t> shortArray(17);
    EXPECT_THROW(system_->GetTrivantNodeState(0x30, corvane::TrivantStage_Center, 5, shortArray),
                 plat::ProgramError);
}

TEST_F(SystemForwarding, LateBoundTable) {
    // Six arguments, without width and zone: the late-bound call fills in the defaults, so the
    // request shows width=1 and goes to the open zone.
    const ComValue set[] = {ComValue(int32_t{0x10}), ComValue(int16_t{0}), ComValue(int32_t{1}),
                            ComValue(int32_t{2}),   ComValue(int32_t{3}), ComValue(int32_t{0x1234})};
    EXPECT_TRUE(system_->Invoke("ConfigSigProcParam", set).AsBoolean());
    EXPECT_EQ(Requests().back(),
              "CVSetSignalProcessingParameterRequest zone=0x1000 0x10 dir=0 aspi=1 sp=2 param=3 width=1 count=2 "
              "bytes=34 12");

    // The argument array holds a copy of this value, yet the result is read from the original:
    // both refer to the same storage. That is how an output parameter comes back through Invoke.
    const ComValue value = ComValue::ByRef(ComValue(int32_t{0}));
    const ComValue get[] = {ComValue(int32_t{0x10}), ComValue(int16_t{0}), ComValue(int32_t{1}),
                            ComValue(int32_t{2}),   ComValue(int32_t{3}), value, ComValue(int16_t{2})};
    EXPECT_TRUE(system_->Invoke("GetSigProcParam", get).AsBoolean());
    EXPECT_EQ(value.AsLong(), 0x1234);

    Counts(3, 4);
    // The array argument is shared in the same way. It starts empty, and the call has to resize it
    // to the three numbers found.
    const ComValue numbers = ComValue::Array({});
    const ComValue query[] = {numbers};
    EXPECT_EQ(system_->Invoke("GetVMNumbers", query).AsInteger(), 3);
    ASSERT_EQ(numbers.Elements().size(), 3u);
    EXPECT_EQ(numbers.Elements()[2].AsInteger(), 3);

    // Property get and let share the name.
    const ComValue name[] = {ComValue("tester")};
    // The number of arguments selects the accessor: one argument sets the property, none reads it.
    system_->Invoke("moduleName", name);
    EXPECT_EQ(system_->Invoke("moduleName", {}).AsString(), "tester");
    EXPECT_EQ(system_->Invoke("DefaultVM", {}).AsLong(), 0);
    EXPECT_THROW(system_->Invoke("NoSuchMember", {}), plat::ProgramError);
}
