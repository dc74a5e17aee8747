// Return-code names through the Java interface, called as a Java client calls
// them, in this process's VM.
#include "JvmTest.h"

#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class TranslateJniTest : public JvmTest {
protected:
    std::string Translate(uint32_t code)
    {
        return Text(CallStatic("com/corvane/network/kynetlib/CVTranslateJPI", "CVTranslateReturnCode",
                               "(I)Ljava/lang/String;", static_cast<jint>(code)));
    }
};

TEST_F(TranslateJniTest, NamesAreWholeWhateverTheirLength)
{
    const struct {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0xFF020002, "BadValue"},
        {0xFF000000, "Success"},
        // 33 and 35 characters: past a 32-byte buffer, still whole.
        {0xFE010002, "SystemError_SerialPortUnavailable"},
        {0x01020015, "CV_ERROR_PARTICIPANT_NOT_RESPONDING"},
        {0xFD0D0010, "CVReturnType_IncompatibleDlls"},
        // A code without a name gives the empty string, not null.
        {0xFD0D0011, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Translate(c.code), c.name) << std::hex << c.code;
}

// The library keeps the strings of its built-in names; a name that a
// message file gives later still reaches the Java caller, and a built-in
// name stays whatever the file says of its code.
TEST_F(TranslateJniTest, NamesOfAMessageFileLoadedLaterAreGiven)
{
    constexpr uint32_t kUnnamed = 0x0003000A;
    EXPECT_EQ(Translate(kUnnamed), "Ky_ALARM_?:0x3000a");
    EXPECT_EQ(Translate(0xFF020002), "BadValue");

    const std::string path = ::testing::TempDir() + "/names_" + std::to_string(::getpid()) + ".msg";
    std::ofstream(path) << "0003000A Power supply alarm ten\nFF020002 Not the built-in name\n";
    // The message file of the library the VM loaded (not a copy linked here).
    void* library = ::dlopen((std::string(KYNET_LIBRARY_FOLDER) + "/libKynetLib_Tdl.so").c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto* setPath = reinterpret_cast<uint32_t (*)(const char*)>(::dlsym(library, "CVSetMsgFilePath"));
    ASSERT_NE(setPath, nullptr);
    EXPECT_EQ(setPath(path.c_str()), 0xFF000000u);
    std::remove(path.c_str());

    EXPECT_EQ(Translate(kUnnamed), "Power supply alarm ten");
    EXPECT_EQ(Translate(0xFF020002), "BadValue");
    ::dlclose(library);
}

} // namespace
