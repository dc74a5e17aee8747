#pragma once
// Unit test of the parameter packet: the copy through its byte buffer, the
// range checks of processor and parameter IDs, and data size and width for
// every width code, with the too-long cases refused.
#include "selftest/UT_TestCase.h"

namespace tdl {

class I2CPacket;

class I2CPacket_UT : public UT_TestCase {
public:
    static constexpr int32_t kTestCount = 4;
    I2CPacket_UT();

private:
    void TestConstructors();
    void TestSigProcRange();
    void TestParamIDRange();
    void TestWidthAndLength();

    // id -1: only the range is checked.
    void VerifyProcessorID(const I2CPacket& packet, int32_t id);
    void VerifyParameterID(const I2CPacket& packet, int32_t id);
    void ComparePackets(const I2CPacket& p1, const I2CPacket& p2);
    // Init must raise the error number; otherwise the failure text (with the
    // description of what was raised when withDescription).
    void ExpectError(int32_t number, const std::function<void()>& init, const std::string& failureText,
                     bool withDescription);
};

} // namespace tdl
