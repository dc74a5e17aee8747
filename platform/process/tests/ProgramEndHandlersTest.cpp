#include <gtest/gtest.h>

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "process/ProgramEndHandlers.h"

namespace {

using plat::ProgramEndHandlers;

TEST(ProgramEndHandlers, RunNewestFirstEachOnceAndPastAFailingOne) {
    std::vector<std::string> ran;
    ProgramEndHandlers::Add([&] { ran.push_back("first"); });
    ProgramEndHandlers::Add([&] {
        ran.push_back("throws");
        throw std::runtime_error("disk gone");
    });
    ProgramEndHandlers::Add([&] {
        ran.push_back("third");
        // Added while the list runs: still run before the program ends.
        ProgramEndHandlers::Add([&] { ran.push_back("late"); });
    });
    ProgramEndHandlers::RunAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"third", "late", "throws", "first"}));

    ran.clear();
    ProgramEndHandlers::RunAll();
    EXPECT_TRUE(ran.empty());
}

TEST(ProgramEndHandlers, ALoadedLibraryIsDetachedAsTheProcessEnds) {
    void* probe = dlopen(DETACH_PROBE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    using Calls = int (*)(void**, uint32_t*, bool*);
    auto calls = reinterpret_cast<Calls>(dlsym(probe, "ProbeCalls"));
    ASSERT_NE(calls, nullptr);
    void* module = nullptr;
    uint32_t reason = 0;
    bool ending = false;

    ProgramEndHandlers::AddLibraryDetach(probe);
    ASSERT_EQ(calls(&module, &reason, &ending), 0);
    ProgramEndHandlers::RunAll();
    ASSERT_EQ(calls(&module, &reason, &ending), 1);
    EXPECT_EQ(module, probe);
    EXPECT_EQ(reason, 0u);
    EXPECT_TRUE(ending);

    // A module without a detach entry is passed over.
    void* self = dlopen(nullptr, RTLD_NOW);
    ProgramEndHandlers::AddLibraryDetach(self);
    bool ran = false;
    ProgramEndHandlers::Add([&] { ran = true; });
    ProgramEndHandlers::RunAll();
    EXPECT_TRUE(ran);
    EXPECT_EQ(calls(&module, &reason, &ending), 1);
}

} // namespace
