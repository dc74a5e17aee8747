// The members the native methods call, resolved as the library resolves them
// when the VM loads it, against the classes of the shipped jar: every one is
// there with the signature it is called with, a call through a resolved
// member reaches the Java member, and nothing is looked up at a call.
#include "JpiMembers.h"
#include "JpiSupport.h"
#include "JvmTest.h"

#include <cstdint>

namespace {

constexpr const char* kZone = "com/corvane/network/kynetlib/CVJZone";
constexpr const char* kNode = "com/corvane/model/simple/CVJNode";

class JpiMembersJniTest : public JvmTest {
protected:
    void TearDown() override
    {
        jpi::JpiMembers::Release(env_);
        JvmTest::TearDown();
    }

    jobject NewZone()
    {
        return New(kZone,
                   "(Lcom/corvane/network/kynetlib/CVJCommMethod;Lcom/corvane/network/kynetlib/LSMDescriptor;"
                   "Lcom/corvane/network/kynetlib/LogDescriptor;)V",
                   nullptr, nullptr, nullptr);
    }

    // Calls through the members as the wrappers make them.
    void CheckCalls(const char* how)
    {
        SCOPED_TRACE(how);
        jobject zone = NewZone();
        ASSERT_TRUE(jpi::CallVoidInt(env_, zone, jpi::Member::ZoneSetZoneID, 0x1234));
        EXPECT_EQ(jpi::CallInt(env_, zone, jpi::Member::ZoneGetZoneID), 0x1234);
        EXPECT_EQ(jpi::ZoneHandle(env_, zone), 0x1234u);
        const auto comm = jpi::CallObject(env_, zone, jpi::Member::ZoneGetCommMethod);
        ASSERT_TRUE(comm.has_value());
        EXPECT_EQ(*comm, nullptr);

        jobject node = New(kNode, "()V");
        jstring name = env_->NewStringUTF("edge");
        ASSERT_TRUE(jpi::CallVoidString(env_, node, jpi::Member::NodeSetName, name));
        ASSERT_TRUE(jpi::CallVoidInt(env_, node, jpi::Member::NodeSetKynetID, 0x123456));
        EXPECT_EQ(Text(CallObject(node, "GetName", "()Ljava/lang/String;")), "edge");
        EXPECT_EQ(CallInt(node, "GetKynetID"), 0x123456);

        jobject result = jpi::NewReturnType(env_, 0xFD0D0001);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(static_cast<uint32_t>(CallInt(result, "GetReturnCode")), 0xFD0D0001u);
    }
};

TEST_F(JpiMembersJniTest, EveryMemberResolvesAgainstTheShippedClasses)
{
    EXPECT_TRUE(jpi::JpiMembers::Resolve(env_));
    EXPECT_FALSE(env_->ExceptionCheck());
}

TEST_F(JpiMembersJniTest, ResolvedMembersCallTheJavaMembers)
{
    ASSERT_TRUE(jpi::JpiMembers::Resolve(env_));
    CheckCalls("resolved once");
}

TEST_F(JpiMembersJniTest, WithoutResolvedMembersACallFailsWithAnErrorThatSaysSo)
{
    // No lookup by name at the call: the members come from the load only.
    jobject zone = NewZone();
    EXPECT_FALSE(jpi::CallInt(env_, zone, jpi::Member::ZoneGetZoneID).has_value());
    jthrowable error = env_->ExceptionOccurred();
    env_->ExceptionClear();
    ASSERT_NE(error, nullptr);
    jclass unsatisfied = Class("java/lang/UnsatisfiedLinkError");
    EXPECT_TRUE(env_->IsInstanceOf(error, unsatisfied));
}

} // namespace
