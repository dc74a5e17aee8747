/*
 * Creates the process's Java VM on demand and collects what it prints and throws as plain text.
 * The constructor registers a print hook with the VM; the hook appends each message to a locked
 * buffer, which TakeOutput empties. TakeException works through env_ and so belongs on the thread
 * that created the VM. A failed creation leaves vm_ and env_ null with the reason in failure_, so
 * callers check Failed() before they use Env().
 */
#include "InProcessJvm.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
// The VM calls the hook as a plain C function with no context argument, so Print finds its object
// here.
InProcessJvm* g_printTarget = nullptr;
}

InProcessJvm& InProcessJvm::Start(const std::string& classPath, const std::string& libraryFolder, bool checkJni)
{
    // Never destroyed: the VM lives until the process ends, and a VM cannot
    // be created again once destroyed.
    static InProcessJvm* jvm = new InProcessJvm(classPath, libraryFolder, checkJni);
    return *jvm;
}

InProcessJvm::InProcessJvm(const std::string& classPath, const std::string& libraryFolder, bool checkJni)
{
    // Set before the VM is created, because the VM can already print while it starts.
    g_printTarget = this;
    std::vector<std::string> texts = {
        "-Djava.class.path=" + classPath,
        "-Djava.library.path=" + libraryFolder,
        // A small heap and one collector thread: tests share the machine.
        "-Xmx256m",
        "-XX:+UseSerialGC",
    };
    if (checkJni) texts.push_back("-Xcheck:jni");
    std::vector<JavaVMOption> options;
    // The options point into the strings of texts, so texts must be complete before this loop and
    // stay unchanged until JNI_CreateJavaVM returns.
    for (std::string& text : texts) options.push_back({text.data(), nullptr});
    options.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&InProcessJvm::Print)});

    JavaVMInitArgs arguments{};
    arguments.version = JNI_VERSION_10;
    arguments.nOptions = static_cast<jint>(options.size());
    arguments.options = options.data();
    // An option the VM does not know makes creation fail instead of being skipped.
    arguments.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    void* env = nullptr;
    const jint result = JNI_CreateJavaVM(&vm, &env, &arguments);
    if (result != JNI_OK) {
        failure_ = "JNI_CreateJavaVM failed with " + std::to_string(result);
        return;
    }
    vm_ = vm;
    env_ = static_cast<JNIEnv*>(env);
}

jint JNICALL InProcessJvm::Print(FILE* stream, const char* format, va_list arguments)
{
    va_list copy;
    // Formatting uses up a va_list, and the original is still needed for the stream below.
    va_copy(copy, arguments);
    char text[4096];
    const int length = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (g_printTarget != nullptr && length > 0) {
        std::lock_guard<std::mutex> lock(g_printTarget->outputLock_);
        // vsnprintf returns the full length even when it cuts the text: a message of 5000
        // characters is kept as its first 4095, while the stream gets all of it.
        g_printTarget->output_.append(text, std::min(static_cast<size_t>(length), sizeof text - 1));
    }
    return std::vfprintf(stream, format, arguments);
}

std::string InProcessJvm::TakeOutput()
{
    std::lock_guard<std::mutex> lock(outputLock_);
    std::string taken;
    taken.swap(output_);
    return taken;
}

std::string InProcessJvm::TakeException()
{
    if (env_ == nullptr || !env_->ExceptionCheck()) return {};
    jthrowable thrown = env_->ExceptionOccurred();
    // Cleared before the lookups, since JNI forbids most calls while an exception is pending;
    // thrown still refers to it.
    env_->ExceptionClear();
    std::string text = "a Java exception";
    jclass throwable = env_->FindClass("java/lang/Throwable");
    jmethodID toString = throwable != nullptr ? env_->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString != nullptr) {
        auto description = static_cast<jstring>(env_->CallObjectMethod(thrown, toString));
        if (!env_->ExceptionCheck() && description != nullptr) {
            const char* chars = env_->GetStringUTFChars(description, nullptr);
            if (chars != nullptr) {
                text = chars;
                env_->ReleaseStringUTFChars(description, chars);
            }
            env_->DeleteLocalRef(description);
        }
    }
    // The lookups or toString may have thrown in turn. The fallback text then stands, so the
    // result is still not empty.
    env_->ExceptionClear();
    if (throwable != nullptr) env_->DeleteLocalRef(throwable);
    env_->DeleteLocalRef(thrown);
    return text;
}
