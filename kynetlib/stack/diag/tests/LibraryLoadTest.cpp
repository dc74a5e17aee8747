// Loading the shared library creates the debug trace and the verbose log
// (empty), and its exports answer through dlsym.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(KynetLibrary, LoadCreatesTheLogFilesAndExportsAnswer)
{
    const fs::path drive = fs::temp_directory_path() / ("kyload_" + std::to_string(::getpid()));
    fs::remove_all(drive);
    ::setenv("CORVANE_DRIVE_C", drive.c_str(), 1);

    // The variable has to be set before this call, because the log files are created while the
    // library loads. RTLD_LOCAL keeps its symbols out of the global scope, so the test reaches
    // them through dlsym.
    void* library = ::dlopen((std::string(TINDREL_BIN_DIR) + "/libKynetLib_Tdl.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    EXPECT_TRUE(fs::exists(drive / "kyDebug.txt"));
    EXPECT_TRUE(fs::exists(drive / "kyVerbose.txt"));
    EXPECT_EQ(fs::file_size(drive / "kyDebug.txt"), 0u);

    using Translate = void (*)(uint32_t, char*, uint16_t);
    // dlsym returns an untyped address, so the pointer types here must be kept in step with the
    // exported signatures by hand; the compiler cannot notice a difference.
    auto translate = reinterpret_cast<Translate>(::dlsym(library, "CVTranslateReturnType"));
    ASSERT_NE(translate, nullptr);
    char name[32];
    translate(0xFF028002, name, sizeof name);
    EXPECT_STREQ(name, "Timeout");

    using Output = int (*)(const char*, uint32_t);
    auto output = reinterpret_cast<Output>(::dlsym(library, "OutputFormattedString_u"));
    ASSERT_NE(output, nullptr);
    output("value %u", 7);
    // Read while the library is still loaded: the line must already be in the file, without
    // waiting for a close.
    std::ifstream in(drive / "kyVerbose.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "value 7\n");

    // Internal classes stay hidden.
    EXPECT_EQ(::dlsym(library, "_ZN2ky18KynetSocketManager8InstanceEj"), nullptr);
    ::dlclose(library);
    ::unsetenv("CORVANE_DRIVE_C");
    fs::remove_all(drive);
}
