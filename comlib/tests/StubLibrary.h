/*
 * Provides a test fixture that opens the stub library, resets its state before each test and finds
 * its control functions by name. A test sets forced codes or counts, runs a System from NewSystem,
 * then compares the logged calls. This works because opening the same file again in one process
 * yields the same loaded instance and therefore the same state.
 */
#pragma once
// The recording protocol library (libstub_kynet.so) as System's tests see it:
// the System under test binds it by file name, the test reads its call log
// through the same loaded library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "system/System.h"

class StubLibrary : public ::testing::Test {
protected:
    static std::string File() { return std::string(TINDREL_BIN_DIR) + "/libstub_kynet.so"; }

    void SetUp() override {
        handle_ = dlopen(File().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        // Needed even after a fresh open, because the library stays loaded, with its old state,
        // while anything else still holds it.
        Reset("1.5.19");
    }
    void TearDown() override {
        if (handle_ != nullptr) dlclose(handle_);
    }

    template <typename F>
    F* Control(const char* name) {
        // F must match the export's real signature, since dlsym returns an untyped address and
        // nothing checks the cast.
        auto* f = reinterpret_cast<F*>(dlsym(handle_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    void Reset(const char* version) { Control<void(const char*)>("StubReset")(version); }
    void Force(const char* exportName, uint32_t code) {
        Control<void(const char*, uint32_t)>("StubForceCode")(exportName, code);
    }
    void Counts(int vms, int slots) { Control<void(int, int)>("StubSetCounts")(vms, slots); }
    std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        const int n = Control<int()>("StubCallCount")();
        // Each entry is copied into a string, so the result stays valid after later calls or a
        // reset.
        for (int i = 0; i < n; ++i) calls.emplace_back(Control<const char*(int)>("StubCall")(i));
        return calls;
    }
    int CallCount() { return Control<int()>("StubCallCount")(); }

    std::unique_ptr<corvane::System> NewSystem() {
        return std::make_unique<corvane::System>(std::make_shared<corvane::KynetExports>(File()));
    }

    // The codes are above the int32_t maximum of 2147483647, and a double holds them exactly.
    static constexpr double kSuccessCode = 4278190080.0;   // 0xFF000000
    static constexpr double kBadValueCode = 4278321154.0;  // 0xFF020002

private:
    void* handle_ = nullptr;
};
