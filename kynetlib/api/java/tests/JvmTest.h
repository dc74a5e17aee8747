#pragma once
// GoogleTest fixture over the process's one in-process Java VM: each test runs
// in a local frame of its own on the VM's creating thread and fails when it
// leaves a Java exception pending or when the JNI checks printed a warning.
#include "InProcessJvm.h"

#include <gtest/gtest.h>

#include <string>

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

    // A new Java object of a class with a constructor of that signature.
    jobject New(const char* className, const char* signature, ...);

    // Calls of instance methods by name.
    jint CallInt(jobject object, const char* method, const char* signature = "()I");
    jobject CallObject(jobject object, const char* method, const char* signature, ...);

    InProcessJvm* jvm_ = nullptr;
    JNIEnv* env_ = nullptr;
};
