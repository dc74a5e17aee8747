#pragma once
// Unit test of bit sets over an 8-bit test register: count, value (masked,
// not shifted), name, parent register, and each bit's value, flags and
// parent index, for contiguous, discontiguous and mixed bit strings.
#include "selftest/UT_TestCase.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace tdl {

class Bitset;
class RegisterObject;

class Bitset_UT : public UT_TestCase {
public:
    static constexpr int32_t kTestCount = 3;
    Bitset_UT();

private:
    void TestConstructors();
    void TestBitstrings();

    void CreateTestRegister();
    // Sets the register to each value and checks the set against its expected value.
    void CheckValues(Bitset& bs, int16_t count, const std::string& name,
                     const std::vector<std::pair<int32_t, int32_t>>& valueToExpected);
    void VerifyBitset(Bitset& bs, int16_t count, int32_t value, const std::string& name,
                      const std::string& registerName);

    std::shared_ptr<RegisterObject> register_;
    std::array<int16_t, 8> flags_{};
};

} // namespace tdl
