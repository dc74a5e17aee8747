// Crafted records handed straight to a bridge in this process's Java VM,
// received by the recording monitor of the Java monitor test: lengths that
// overrun their fields are cut to the field.
#include "JPIAsyncUpdateBridge.h"
#include "JvmTest.h"

#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

class BridgeDelivery : public JvmTest {
protected:
    void SetUp() override
    {
        JvmTest::SetUp();
        if (env_ == nullptr) return;
        recorder_ = New("KynetLibMonitorTest$Recorder", "(I)V", 11);
        ASSERT_NE(recorder_, nullptr);
        bridge_ = std::make_unique<JPIAsyncUpdateBridge>(jvm_->Vm(), env_->NewGlobalRef(recorder_));
    }
    void TearDown() override
    {
        bridge_.reset();
        JvmTest::TearDown();
    }

    // The next update the monitor received (null when none came in time).
    jobject Await() { return CallObject(recorder_, "await", "()Ljava/lang/Object;"); }

    std::string StringField(jobject object, const char* name)
    {
        jclass type = env_->GetObjectClass(object);
        jfieldID field = env_->GetFieldID(type, name, "Ljava/lang/String;");
        EXPECT_NE(field, nullptr) << name;
        return field != nullptr ? Text(env_->GetObjectField(object, field)) : "";
    }

    jobject recorder_ = nullptr;
    std::unique_ptr<JPIAsyncUpdateBridge> bridge_;
};

TEST_F(BridgeDelivery, AnErrorPduLongerThanTheMessageFieldGivesTheFieldWithoutItsTerminator)
{
    CVAsyncHeader header;
    CVAsyncError error;
    std::memset(error.errMsg, 'x', sizeof error.errMsg);
    error.pduLength = 300;
    CVAsyncData data{&header, &error, 1};
    bridge_->HandleAsyncData(&data);
    jobject update = Await();
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(Text(CallObject(update, "getErrorString", "()Ljava/lang/String;")), std::string(127, 'x'));
}

TEST_F(BridgeDelivery, APublishTextCountBeyondItsListIsCutTo256Bytes)
{
    CVAsyncHeader header;
    CVAsyncUpdate update;
    update.updateType = 13;
    unsigned char text[sizeof update.inputs];
    std::memset(text, 'y', sizeof text);
    std::memcpy(update.inputs, text, sizeof text);
    update.inputCount = 1000;
    CVAsyncData data{&header, &update, 0};
    bridge_->HandleAsyncData(&data);
    jobject received = Await();
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(StringField(received, "text"), std::string(256, 'y'));
}

} // namespace
