// Return-code names through the Java interface, called as a Java client calls
// them, in this process's VM.
#include "JvmTest.h"

#include <cstdint>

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

} // namespace
