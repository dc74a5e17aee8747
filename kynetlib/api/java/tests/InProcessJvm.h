#pragma once
// The one Java VM of a test or benchmark process, created in this process
// through JNI_CreateJavaVM (a process can create a VM only once), with the
// JNI checks on unless asked otherwise (benchmarks time the unchecked calls). Java code reaches the library as a Java client would: the
// classes load it by its SONAME from the library path given here
// (NativeLibrary).
//
// Threads: the VM is created on the thread that first calls Start; Env()
// belongs to that thread. Other threads attach themselves. Everything the VM
// prints goes through a hook that keeps the text (JNI check warnings
// included) as well as writing it to the usual stream.
#include <jni.h>

#include <mutex>
#include <string>

class InProcessJvm {
public:
    // Creates the VM on the first call (class path entries separated by ':',
    // the folder of the library as java.library.path); later calls return the
    // same VM whatever they pass. Failed() tells whether creation failed.
    static InProcessJvm& Start(const std::string& classPath, const std::string& libraryFolder,
                               bool checkJni = true);

    bool Failed() const { return vm_ == nullptr; }
    const std::string& Failure() const { return failure_; }
    JavaVM* Vm() const { return vm_; }
    JNIEnv* Env() const { return env_; }

    // What the VM printed since the last call.
    std::string TakeOutput();

    // The pending Java exception as "class: message" after clearing it; empty
    // when none is pending.
    std::string TakeException();

private:
    InProcessJvm(const std::string& classPath, const std::string& libraryFolder, bool checkJni);
    static jint JNICALL Print(FILE* stream, const char* format, va_list arguments);

    JavaVM* vm_ = nullptr;
    JNIEnv* env_ = nullptr;
    std::string failure_;
    std::mutex outputLock_;
    std::string output_;
};
