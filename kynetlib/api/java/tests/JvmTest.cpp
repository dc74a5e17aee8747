/*
 * Fixture base that runs each test against the shared VM and turns Java exceptions into test
 * failures. SetUp opens a local reference frame and discards earlier VM output; TearDown reports a
 * leftover exception, pops the frame and looks for JNI warnings. In between, the helpers find a
 * member by name and signature, take any pending exception straight away, then make the call. A
 * failed lookup is recorded as a failure and yields null, zero, false or an empty value, so the
 * test carries on. All of them use env_ and therefore need the thread that created the VM.
 */
#include "JvmTest.h"

#include <gmock/gmock.h>

#include <cstdarg>

namespace {
InProcessJvm& TheJvm()
{
    // The third argument keeps its default, so JNI checks are on; the search for WARNING in
    // TearDown depends on that.
    return InProcessJvm::Start(KYNETLIB_TEST_CLASS_PATH, KYNET_LIBRARY_FOLDER);
}
} // namespace

void JvmTest::SetUp()
{
    jvm_ = &TheJvm();
    // A failure returns from SetUp before env_ is set, the case that the null test in TearDown
    // covers.
    ASSERT_FALSE(jvm_->Failed()) << jvm_->Failure();
    env_ = jvm_->Env();
    // No Java caller's return frees local references here, so this frame collects those of the
    // test.
    ASSERT_EQ(env_->PushLocalFrame(256), 0);
    // The VM outlives each test, and text left by an earlier one would be blamed on this one.
    jvm_->TakeOutput();
}

void JvmTest::TearDown()
{
    if (env_ == nullptr) return;
    // Also clears the exception, so that it cannot disturb the next test on the same VM.
    EXPECT_EQ(jvm_->TakeException(), "");
    // Local references made since SetUp end here; a derived TearDown that needs one must use it
    // before calling this one.
    env_->PopLocalFrame(nullptr);
    // JNI check warnings begin with WARNING; fatal check errors end the process.
    EXPECT_THAT(jvm_->TakeOutput(), ::testing::Not(::testing::HasSubstr("WARNING")));
}

jclass JvmTest::Class(const char* name)
{
    jclass type = env_->FindClass(name);
    const std::string exception = jvm_->TakeException();
    EXPECT_EQ(exception, "") << name;
    EXPECT_NE(type, nullptr) << name;
    return type;
}

// Serves void and object results only; a signature that returns a primitive must not be passed.
jobject JvmTest::CallStatic(const char* className, const char* method, const char* signature, ...)
{
    jclass type = Class(className);
    if (type == nullptr) return nullptr;
    jmethodID id = env_->GetStaticMethodID(type, method, signature);
    EXPECT_EQ(jvm_->TakeException(), "") << method << signature;
    jobject result = nullptr;
    if (id != nullptr) {
        va_list arguments;
        va_start(arguments, signature);
        // Takes what follows the closing parenthesis: "(I)V" gives "V".
        const std::string returns = std::string(signature).substr(std::string(signature).find(')') + 1);
        if (returns == "V")
            env_->CallStaticVoidMethodV(type, id, arguments);
        else
            result = env_->CallStaticObjectMethodV(type, id, arguments);
        va_end(arguments);
        EXPECT_EQ(jvm_->TakeException(), "") << method;
    }
    env_->DeleteLocalRef(type);
    return result;
}

// The marker for null keeps it apart from an empty string. The bytes are JNI's modified UTF-8, so
// characters beyond the 16-bit range are better compared through Units.
std::string JvmTest::Text(jobject text)
{
    if (text == nullptr) return "<null>";
    auto string = static_cast<jstring>(text);
    const char* chars = env_->GetStringUTFChars(string, nullptr);
    std::string result = chars != nullptr ? chars : "";
    if (chars != nullptr) env_->ReleaseStringUTFChars(string, chars);
    return result;
}

jobject JvmTest::New(const char* className, const char* signature, ...)
{
    jclass type = Class(className);
    if (type == nullptr) return nullptr;
    jmethodID constructor = env_->GetMethodID(type, "<init>", signature);
    EXPECT_EQ(jvm_->TakeException(), "") << className << signature;
    jobject result = nullptr;
    if (constructor != nullptr) {
        va_list arguments;
        va_start(arguments, signature);
        result = env_->NewObjectV(type, constructor, arguments);
        va_end(arguments);
        EXPECT_EQ(jvm_->TakeException(), "") << className;
    }
    env_->DeleteLocalRef(type);
    return result;
}

// Looks in the object's runtime class, so inherited methods are found too. The ID stays valid
// without the class reference, as the object keeps its class loaded.
jmethodID JvmTest::Method(jobject object, const char* method, const char* signature)
{
    jclass type = env_->GetObjectClass(object);
    jmethodID id = env_->GetMethodID(type, method, signature);
    env_->DeleteLocalRef(type);
    EXPECT_EQ(jvm_->TakeException(), "") << method << signature;
    return id;
}

// A 0 may be the method's own value or a failed lookup; only the latter leaves a recorded failure.
jint JvmTest::CallInt(jobject object, const char* method, const char* signature)
{
    jmethodID id = Method(object, method, signature);
    if (id == nullptr) return 0;
    const jint value = env_->CallIntMethod(object, id);
    EXPECT_EQ(jvm_->TakeException(), "") << method;
    return value;
}

jobject JvmTest::CallObject(jobject object, const char* method, const char* signature, ...)
{
    jmethodID id = Method(object, method, signature);
    if (id == nullptr) return nullptr;
    va_list arguments;
    va_start(arguments, signature);
    jobject result = env_->CallObjectMethodV(object, id, arguments);
    va_end(arguments);
    EXPECT_EQ(jvm_->TakeException(), "") << method;
    return result;
}

// Copies the UTF-16 units unconverted, so embedded zeros and unpaired surrogates survive.
std::u16string JvmTest::Units(jobject text)
{
    if (text == nullptr) return u"<null>";
    auto string = static_cast<jstring>(text);
    std::u16string units(static_cast<size_t>(env_->GetStringLength(string)), u'\0');
    env_->GetStringRegion(string, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    return units;
}

namespace {
// A missing field leaves its exception pending, so callers must take it before their next JNI
// call.
jfieldID Field(JNIEnv* env, jobject object, const char* name, const char* signature)
{
    jclass type = env->GetObjectClass(object);
    jfieldID id = env->GetFieldID(type, name, signature);
    env->DeleteLocalRef(type);
    return id;
}
} // namespace

jint JvmTest::IntField(jobject object, const char* name)
{
    jfieldID id = Field(env_, object, name, "I");
    EXPECT_EQ(jvm_->TakeException(), "") << name;
    return id != nullptr ? env_->GetIntField(object, id) : 0;
}

// A null array and a missing field both come back empty, but the missing field also fails the test
// in ObjectField.
std::vector<jint> JvmTest::IntArrayField(jobject object, const char* name)
{
    auto array = static_cast<jintArray>(ObjectField(object, name, "[I"));
    if (array == nullptr) return {};
    std::vector<jint> values(static_cast<size_t>(env_->GetArrayLength(array)));
    env_->GetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    env_->DeleteLocalRef(array);
    return values;
}

// The signature is the field's type descriptor, such as "[I" for an int array.
jobject JvmTest::ObjectField(jobject object, const char* name, const char* signature)
{
    jfieldID id = Field(env_, object, name, signature);
    EXPECT_EQ(jvm_->TakeException(), "") << name;
    return id != nullptr ? env_->GetObjectField(object, id) : nullptr;
}

void JvmTest::CallVoid(jobject object, const char* method, const char* signature, ...)
{
    jmethodID id = Method(object, method, signature);
    if (id == nullptr) return;
    va_list arguments;
    va_start(arguments, signature);
    env_->CallVoidMethodV(object, id, arguments);
    va_end(arguments);
    EXPECT_EQ(jvm_->TakeException(), "") << method;
}

// False also stands for a failed lookup, so a test that expects false relies on the failure Method
// records.
bool JvmTest::CallBoolean(jobject object, const char* method, const char* signature, ...)
{
    jmethodID id = Method(object, method, signature);
    if (id == nullptr) return false;
    va_list arguments;
    va_start(arguments, signature);
    const bool result = env_->CallBooleanMethodV(object, id, arguments) == JNI_TRUE;
    va_end(arguments);
    EXPECT_EQ(jvm_->TakeException(), "") << method;
    return result;
}
