#pragma once
// GoogleTest fixture over the process's one in-process Java VM: each test runs
// in a local frame of its own on the VM's creating thread and fails when it
// leaves a Java exception pending or when the JNI checks printed a warning.
#include "InProcessJvm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class JvmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A class by its JNI name (test fails when missing).
    jclass Class(const char* name);

    // A static method call; the result is a local reference (null for void
    // methods or a null result). A Java exception fails the test.
    jobject CallStatic(const char* className, const char* method, const char* signature, ...);

    // A Java string's text (modified UTF-8); "<null>" for null.
    std::string Text(jobject text);
    // A Java string's UTF-16 units.
    std::u16string Units(jobject text);

    // A new Java object of a class with a constructor of that signature.
    jobject New(const char* className, const char* signature, ...);

    // An instance method of the object's class (test fails when missing).
    jmethodID Method(jobject object, const char* method, const char* signature);
    // Calls of instance methods by name.
    jint CallInt(jobject object, const char* method, const char* signature = "()I");
    jobject CallObject(jobject object, const char* method, const char* signature, ...);
    void CallVoid(jobject object, const char* method, const char* signature, ...);
    bool CallBoolean(jobject object, const char* method, const char* signature, ...);

    // Fields of an object by name: an int, an int array's elements, an object.
    jint IntField(jobject object, const char* name);
    std::vector<jint> IntArrayField(jobject object, const char* name);
    jobject ObjectField(jobject object, const char* name, const char* signature);

    InProcessJvm* jvm_ = nullptr;
    JNIEnv* env_ = nullptr;
};
