// The monitor bridge fed crafted notification records directly, delivering
// to a recording Java monitor in this process's VM; what the monitor kept is
// read back through JNI. The JNI checks cover the bridge's worker thread too.
#include "JPIAsyncUpdateBridge.h"
#include "JpiMembers.h"
#include "JvmTest.h"

#include "CVAsyncData.h"
#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"
#include "model/monitor/NetworkTrafficTranslator.h"
#include "model/monitor/tests/DecodeHelpers.h"
#include "stack/core/PktBuffer.h"

#include <gmock/gmock.h>

#include <malloc.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kRecordingMonitor = "RecordingMonitor";
constexpr const char* kStatusUpdate = "com/corvane/network/monitors/AsyncStatusUpdate";
constexpr const char* kVMUpdate = "com/corvane/network/monitors/AsyncVMUpdate";
constexpr const char* kErrorUpdate = "com/corvane/network/monitors/AsyncErrorUpdate";
constexpr const char* kPublishUpdate = "com/corvane/network/monitors/AsyncPublishUpdate";
constexpr jlong kWaitMs = 10000;

// A record as a node's notification would carry it: header, payload, envelope.
struct Record {
    CVAsyncHeader header;
    CVAsyncUpdate update;
    CVAsyncError error;
    CVAsyncData data;

    Record()
    {
        header.to = 0x00120003;  // low 16 bits: virtual matrix 3
        header.from = 0x00100001;
        header.msgClass = 0x22;
        header.version = 3;
        data.header = &header;
    }
};

std::unique_ptr<Record> Status(uint32_t type, std::vector<uint16_t> inputs = {}, std::vector<uint16_t> outputs = {},
                               std::vector<uint16_t> third = {})
{
    auto r = std::make_unique<Record>();
    r->update.updateType = type;
    r->update.inputCount = static_cast<uint16_t>(inputs.size());
    std::copy(inputs.begin(), inputs.end(), r->update.inputs);
    r->update.outputCount = static_cast<uint16_t>(outputs.size());
    std::copy(outputs.begin(), outputs.end(), r->update.outputs);
    r->update.presetCount = static_cast<uint16_t>(third.size());
    std::copy(third.begin(), third.end(), r->update.presets);
    r->data.data = &r->update;
    r->data.dataType = 0;
    return r;
}

std::unique_ptr<Record> Error(uint16_t pduLength, const char* message, size_t messageBytes)
{
    auto r = std::make_unique<Record>();
    r->error.errorType = 2;
    r->error.errRefinement = 0x11;
    r->error.errClass = 0x22;
    r->error.errCode = 0x33;
    std::memset(r->error.errMsg, 0, sizeof r->error.errMsg);
    std::memcpy(r->error.errMsg, message, messageBytes);
    r->error.pduLength = pduLength;
    r->data.data = &r->error;
    r->data.dataType = 1;
    return r;
}

class AsyncUpdateBridgeJniTest : public JvmTest {
protected:
    void SetUp() override
    {
        JvmTest::SetUp();
        if (HasFatalFailure()) return;
        // As the library does when the VM loads it (this copy of the bridge
        // is linked into the test).
        ASSERT_TRUE(jpi::JpiMembers::Resolve(env_));
        monitor_ = New(kRecordingMonitor, "(I)V", 41);
        ASSERT_NE(monitor_, nullptr);
        bridge_ = std::make_unique<JPIAsyncUpdateBridge>(jvm_->Vm(), env_->NewGlobalRef(monitor_));
    }

    void TearDown() override
    {
        bridge_.reset();  // the worker ends before the checks of the fixture
        jpi::JpiMembers::Release(env_);
        JvmTest::TearDown();
    }

    void Send(const Record& record) { bridge_->HandleAsyncData(&record.data); }

    // Waits for n deliveries; true when they came.
    bool Await(int n) { return CallBoolean(monitor_, "awaitCount", "(IJ)Z", static_cast<jint>(n), kWaitMs); }

    int Received() { return CallInt(monitor_, "count"); }

    // Update i as the monitor kept it; fails the test unless of that class.
    jobject Update(int i, const char* className)
    {
        jobject update = CallObject(monitor_, "update", "(I)Ljava/lang/Object;", static_cast<jint>(i));
        jclass type = Class(className);
        EXPECT_TRUE(update != nullptr && env_->IsInstanceOf(update, type)) << "update " << i << " is not a " << className;
        env_->DeleteLocalRef(type);
        return update;
    }

    std::string Thread(int i) { return Text(CallObject(monitor_, "thread", "(I)Ljava/lang/String;", static_cast<jint>(i))); }

    jobject monitor_ = nullptr;
    std::unique_ptr<JPIAsyncUpdateBridge> bridge_;
};

TEST_F(AsyncUpdateBridgeJniTest, StatusUpdatesReachTheMonitorWithTheirListsAndValues)
{
    const struct {
        const char* what;
        std::unique_ptr<Record> record;
        jint value;
        jint gainType;
        std::vector<jint> inputs;
        std::vector<jint> outputs;
        std::vector<jint> third;
    } cases[] = {
        {"empty lists become 65535, the third stays empty", Status(1), 0, 255, {65535}, {65535}, {}},
        {"switch lists pass unsigned", Status(1, {3, 0x8001}, {5, 6}, {0xFFFD}), 0, 255, {3, 0x8001}, {5, 6}, {65533}},
        {"gain dump: signed third list", Status(8, {1}, {2}, {0xFFFD, 5, 0x8000}), 0, 255, {1}, {2}, {-3, 5, -32768}},
        {"local preset: first input is the value", Status(5, {7, 9}, {1}), 7, 255, {7, 9}, {1}, {}},
    };
    auto gainSet = Status(4, {2}, {4});
    gainSet->update.gainSetting = -3;
    gainSet->update.gainType = 2;

    for (const auto& c : cases) Send(*c.record);
    Send(*gainSet);
    const int total = static_cast<int>(std::size(cases)) + 1;
    ASSERT_TRUE(Await(total));

    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        jobject update = Update(i, kStatusUpdate);
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(IntField(update, "updateType"), static_cast<jint>(c.record->update.updateType));
        EXPECT_EQ(IntField(update, "source"), 0x00100001);
        EXPECT_EQ(IntField(update, "destination"), 0x00120003);
        EXPECT_EQ(IntField(update, "networkClass"), 0x22);
        EXPECT_EQ(IntField(update, "classVersion"), 3);
        EXPECT_EQ(IntField(update, "virtualMatrix"), 3);
        EXPECT_EQ(IntField(update, "value"), c.value);
        EXPECT_EQ(IntField(update, "gainType"), c.gainType);
        EXPECT_THAT(IntArrayField(update, "inputs"), ElementsAreArray(c.inputs));
        EXPECT_THAT(IntArrayField(update, "outputs"), ElementsAreArray(c.outputs));
        EXPECT_THAT(IntArrayField(update, "utility"), ElementsAreArray(c.third));
        env_->DeleteLocalRef(update);
    }
    jobject gain = Update(total - 1, kStatusUpdate);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(IntField(gain, "value"), -3);
    EXPECT_EQ(IntField(gain, "gainType"), 2);
    // Delivered on the bridge's own daemon thread, attached as "user".
    EXPECT_EQ(Thread(0), "user daemon");
}

TEST_F(AsyncUpdateBridgeJniTest, HeartbeatGoesToTheVMHandlerWithoutDefaults)
{
    Send(*Status(7, {}, {2}, {0x9000}));
    ASSERT_TRUE(Await(1));
    jobject update = Update(0, kVMUpdate);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(IntField(update, "updateType"), 7);
    EXPECT_EQ(IntField(update, "source"), 0x00100001);
    EXPECT_THAT(IntArrayField(update, "listA"), IsEmpty());
    EXPECT_THAT(IntArrayField(update, "listB"), ElementsAre(2));
    EXPECT_THAT(IntArrayField(update, "listC"), ElementsAre(0x9000));
}

TEST_F(AsyncUpdateBridgeJniTest, ListCountsBeyondTheListAreCutToIt)
{
    auto record = Status(1, std::vector<uint16_t>(128, 4), {1});
    record->update.inputCount = 300;  // more than the 128 entries the list holds
    Send(*record);
    ASSERT_TRUE(Await(1));
    jobject update = Update(0, kStatusUpdate);
    ASSERT_NE(update, nullptr);
    EXPECT_THAT(IntArrayField(update, "inputs"), ElementsAreArray(std::vector<jint>(128, 4)));
}

TEST_F(AsyncUpdateBridgeJniTest, ErrorTextFollowsThePduLengthWithinTheMessageField)
{
    const std::string full(128, 'x');  // fills the field, no terminator
    const struct {
        std::unique_ptr<Record> record;
        std::u16string text;
    } cases[] = {
        {Error(0, "Fault", 6), u""},
        {Error(6, "Fault", 6), u"Fault"},
        // A length past the 128-byte field reads the field and no further.
        {Error(200, full.data(), full.size()), std::u16string(127, u'x')},
    };
    for (const auto& c : cases) Send(*c.record);
    ASSERT_TRUE(Await(static_cast<int>(std::size(cases))));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        jobject update = Update(i, kErrorUpdate);
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(IntField(update, "errorType"), 2);
        EXPECT_EQ(IntField(update, "source"), 0x00100001);
        EXPECT_EQ(IntField(update, "destination"), 0x00120003);
        EXPECT_EQ(CallInt(update, "getRefinement"), 0x11);
        EXPECT_EQ(CallInt(update, "getErrorClass"), 0x22);
        EXPECT_EQ(CallInt(update, "getErrorCode"), 0x33);
        EXPECT_EQ(Units(CallObject(update, "getErrorString", "()Ljava/lang/String;")), cases[i].text);
        env_->DeleteLocalRef(update);
    }
}

TEST_F(AsyncUpdateBridgeJniTest, PublishTextIsCutAtTheListsBytes)
{
    // The text lives in the input list's 256 bytes; its count is in bytes.
    auto longText = Status(13, {}, {0x3412, 0x0B0A, 0x0005});
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>('a' + i % 26);
    std::memcpy(longText->update.inputs, bytes.data(), bytes.size());
    longText->update.inputCount = 300;
    auto shortText = Status(13, {}, {0x3412, 0x0B0A, 0x0005});
    const uint8_t latin1[] = {'B', 0xFC, 'h', 'n', 'e'};  // a byte above 0x7F is its Latin-1 character
    std::memcpy(shortText->update.inputs, latin1, sizeof latin1);
    shortText->update.inputCount = sizeof latin1;

    Send(*longText);
    Send(*shortText);
    ASSERT_TRUE(Await(2));
    std::u16string expected(bytes.begin(), bytes.end());
    jobject first = Update(0, kPublishUpdate);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(IntField(first, "updateType"), 13);
    EXPECT_EQ(IntField(first, "resourceID"), 0x1234);  // its two bytes exchanged
    EXPECT_EQ(IntField(first, "valueA"), 0x0A);
    EXPECT_EQ(IntField(first, "valueB"), 0x0B);
    EXPECT_EQ(IntField(first, "verbosity"), 5);
    EXPECT_EQ(Units(ObjectField(first, "text", "Ljava/lang/String;")), expected);
    jobject second = Update(1, kPublishUpdate);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Units(ObjectField(second, "text", "Ljava/lang/String;")), u"B\u00fchne");
}

TEST_F(AsyncUpdateBridgeJniTest, ANullRecordIsIgnored)
{
    bridge_->HandleAsyncData(nullptr);
    Send(*Status(9, {1}, {2}));
    ASSERT_TRUE(Await(1));
    jobject update = Update(0, kStatusUpdate);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(IntField(update, "updateType"), 9);
    bridge_.reset();  // the worker has ended: nothing more can arrive
    EXPECT_EQ(Received(), 1);
}

TEST_F(AsyncUpdateBridgeJniTest, AThrowingHandlerDoesNotStopTheNextDeliveries)
{
    CallVoid(monitor_, "throwNext", "(I)V", static_cast<jint>(2));

    constexpr int kRecords = 50;
    std::vector<std::unique_ptr<Record>> records;
    for (int i = 0; i < kRecords; ++i) {
        records.push_back(Status(1, {static_cast<uint16_t>(i)}, {1}));
        records.back()->header.from = static_cast<uint32_t>(1000 + i);
        Send(*records.back());
    }
    ASSERT_TRUE(Await(kRecords));
    // All of them, in the order they arrived, the first two after handlers that threw.
    for (int i = 0; i < kRecords; ++i) {
        jobject update = Update(i, kStatusUpdate);
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(IntField(update, "source"), 1000 + i);
        env_->DeleteLocalRef(update);
    }
}

TEST_F(AsyncUpdateBridgeJniTest, DestroyingDuringALongHandlerReturnsOnceItReturnedAndDeliversNothingMore)
{
    // The first handler call lasts longer than the destructor waits for the
    // worker to end: the destructor waits for the handler all the same.
    CallVoid(monitor_, "holdNext", "(J)V", static_cast<jlong>(2 * JPIAsyncUpdateBridge::kStopTimeoutMs));
    Send(*Status(1, {1}, {2}));
    Send(*Status(1, {3}, {4}));
    ASSERT_TRUE(Await(1));
    bridge_.reset();
    EXPECT_TRUE(CallBoolean(monitor_, "awaitFinished", "(IJ)Z", static_cast<jint>(1), static_cast<jlong>(0)));
    // The second record was queued before the stop: freed, never delivered
    // (half a second given to a delivery that must not come).
    EXPECT_FALSE(CallBoolean(monitor_, "awaitCount", "(IJ)Z", static_cast<jint>(2), static_cast<jlong>(500)));
    EXPECT_EQ(Received(), 1);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Bytes the process has allocated and not freed.
long Allocated()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

void Intercept(ky::NetworkTrafficTranslator& translator, const ky::test::Bytes& packet)
{
    ky::PktBuffer buffer(const_cast<uint8_t*>(packet.data()), static_cast<uint32_t>(packet.size()));
    translator.Intercept(1, &buffer);
}

// A status packet whose first input is n.
ky::test::Bytes Numbered(int n)
{
    return ky::test::ProductEvent(4, {1, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0, 5});
}

// Behind a Java handler that does not return, the bridge holds a handful of
// records and the translator keeps the rest as the packets they came in:
// an update behind costs what its packet does, not a decoded record of
// about 900 bytes. Once the handler returns, every update reaches it, in
// order.
TEST_F(AsyncUpdateBridgeJniTest, BehindAHeldHandlerEachUpdateWaitsAsItsPacket)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator answers mallinfo2 with its own figures";
    ky::NetworkTrafficTranslator translator(bridge_.get());
    CallVoid(monitor_, "holdNextUntilReleased", "()V");
    Intercept(translator, Numbered(0));
    ASSERT_TRUE(Await(1));
    constexpr int kBehind = 50000;
    const long before = Allocated();
    for (int i = 1; i <= kBehind; ++i) Intercept(translator, Numbered(i));
    // Time for the translator to decode all it would, and the bridge to take it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double perUpdate = double(Allocated() - before) / kBehind;
    EXPECT_LE(perUpdate, 128.0);
    EXPECT_GT(perUpdate, 90.0) << "the updates behind are still there";
    CallVoid(monitor_, "release", "()V");
    const jint all = kBehind + 1;
    ASSERT_TRUE(CallBoolean(monitor_, "awaitCount", "(IJ)Z", all, static_cast<jlong>(120000))) << Received();
    int firstOut = -1;
    for (int i = 0; i <= kBehind && firstOut < 0; ++i) {
        jobject update = Update(i, kStatusUpdate);
        if (update == nullptr || IntArrayField(update, "inputs").at(0) != i) firstOut = i;
        env_->DeleteLocalRef(update);
    }
    EXPECT_EQ(firstOut, -1);
}

} // namespace
