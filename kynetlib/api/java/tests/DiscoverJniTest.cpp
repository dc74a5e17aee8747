// Node queries through the Java interface over a file zone, called as a Java
// client calls them, in this process's VM.
#include "JvmTest.h"
#include "NodeFileWriter.h"

#include <filesystem>
#include <vector>

namespace {

// Java returns the code as a signed int, here -16777216, so it is compared only after Code() has
// made it unsigned.
constexpr uint32_t kSuccess = 0xFF000000;
constexpr jint kEveryNode = 20;
constexpr const char* kInit = "com/corvane/network/kynetlib/CVInitJPI";
constexpr const char* kDiscover = "com/corvane/network/kynetlib/CVDiscoverJPI";
constexpr const char* kNode = "com/corvane/model/simple/CVJNode";

class DiscoverJniTest : public JvmTest {
protected:
    // A null result gives 0, which differs from kSuccess, so a call that returned no object fails
    // the comparison instead of being dereferenced.
    uint32_t Code(jobject result) { return result != nullptr ? static_cast<uint32_t>(CallInt(result, "GetReturnCode")) : 0; }

    // The zone is returned even when CVZoneInit gave another code: the failure is recorded and the
    // test goes on. The reference is local and ends with the frame that TearDown pops.
    jobject OpenFileZone(const std::string& path)
    {
        // The variadic arguments follow the signature one for one: three ints, a boolean, the
        // path, an int and two strings. The compiler checks neither their number nor their types
        // against it.
        jobject method = New("com/corvane/network/kynetlib/CVJCommMethod",
                             "(IIIZLjava/lang/String;ILjava/lang/String;Ljava/lang/String;)V", 0, 0, 0, JNI_FALSE,
                             env_->NewStringUTF(path.c_str()), 0, env_->NewStringUTF(""), env_->NewStringUTF(""));
        jobject zone = New("com/corvane/network/kynetlib/CVJZone",
                           "(Lcom/corvane/network/kynetlib/CVJCommMethod;Lcom/corvane/network/kynetlib/LSMDescriptor;"
                           "Lcom/corvane/network/kynetlib/LogDescriptor;)V",
                           method, nullptr, nullptr);
        EXPECT_EQ(Code(CallStatic(kInit, "CVZoneInit",
                                  "(Lcom/corvane/network/kynetlib/CVJZone;)Lcom/corvane/network/CVJReturnType;", zone)),
                  kSuccess);
        return zone;
    }

    void CloseZone(jobject zone)
    {
        EXPECT_EQ(Code(CallStatic(kInit, "CVCommDestroy",
                                  "(Lcom/corvane/network/kynetlib/CVJZone;)Lcom/corvane/network/CVJReturnType;", zone)),
                  kSuccess);
    }

    std::string NodeText(jobject node, const char* getter)
    {
        return Text(CallObject(node, getter, "()Ljava/lang/String;"));
    }
};

TEST_F(DiscoverJniTest, ThousandNodesFillThousandObjects)
{
    constexpr int kCount = 1000;
    const std::string path = (std::filesystem::temp_directory_path() / "thousand_nodes.vorm").string();
    ASSERT_TRUE(jvmtest::WriteNodeFile(path, kCount));
    jobject zone = OpenFileZone(path);

    jclass nodeClass = Class(kNode);
    jobjectArray nodes = env_->NewObjectArray(kCount, nodeClass, nullptr);
    // A new object array holds nulls, so each slot gets an empty node for the native call to fill.
    // The array keeps the node alive, which lets the local reference go at once; otherwise a
    // thousand would pile up in a frame set up for 256.
    for (jsize i = 0; i < kCount; ++i) {
        jobject node = New(kNode, "()V");
        env_->SetObjectArrayElement(nodes, i, node);
        env_->DeleteLocalRef(node);
    }
    // One-element array that serves as the out parameter for the number of nodes.
    jintArray count = env_->NewIntArray(1);
    jobject result = CallStatic(kDiscover, "CVGetNodes",
                                "(Lcom/corvane/network/kynetlib/CVJZone;I[Lcom/corvane/model/simple/CVJNode;[I)"
                                "Lcom/corvane/network/CVJReturnType;",
                                zone, kEveryNode, nodes, count);
    EXPECT_EQ(Code(result), kSuccess);
    jint written = -1;
    env_->GetIntArrayRegion(count, 0, 1, &written);
    EXPECT_EQ(written, kCount);

    for (jsize i = 0; i < kCount; ++i) {
        jobject node = env_->GetObjectArrayElement(nodes, i);
        // IDs run on from 0x00100000 in file order, so node 999 must have 0x001003E7. The
        // assertion ends the test at the first mismatch instead of reporting up to a thousand.
        ASSERT_EQ(static_cast<uint32_t>(CallInt(node, "GetKynetID")), 0x00100000u + static_cast<uint32_t>(i)) << i;
        // Texts are compared at both ends only, since each NodeText leaves a local string
        // reference behind until TearDown.
        if (i == 0 || i == kCount - 1) {
            EXPECT_EQ(NodeText(node, "GetName"), "node" + std::to_string(i));
            EXPECT_EQ(NodeText(node, "GetDescription"), "Node number " + std::to_string(i));
        }
        env_->DeleteLocalRef(node);
    }
    CloseZone(zone);
}

} // namespace
