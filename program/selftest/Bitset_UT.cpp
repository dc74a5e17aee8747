/*
 * Checks bit sets that select some bits of an 8-bit register through a bit string such as "2:4" or
 * "1,4:7". Each test makes a fresh register, initialises a set on it, then changes the register's
 * value and compares what the set reports. CreateTestRegister must run first, because the checks
 * use both the register and the flags it records.
 */
#include "selftest/Bitset_UT.h"

#include "model/Bitset.h"
#include "model/RegisterObject.h"

namespace tdl {

namespace {
constexpr const char* kPrefix = "Bitset_UT::TestConstructors ";
constexpr const char* kRegisterName = "TestReg";
} // namespace

Bitset_UT::Bitset_UT() : UT_TestCase("Bitset", kTestCount) {
    AddProcedure("TestConstructors", [this] { TestConstructors(); });
    AddProcedure("TestBitstrings", [this] { TestBitstrings(); });
}

void Bitset_UT::CreateTestRegister() {
    register_ = std::make_shared<RegisterObject>();
    register_->Init(0, 0, 8, 8, kRegisterName, "description");
    for (int16_t i = 0; i < 8; ++i) {
        // Bit i gets the flag 1 << i, from 1 for bit 0 to 128 for bit 7. The copy in flags_ is
        // what VerifyBitset later compares with.
        flags_[static_cast<size_t>(i)] = static_cast<int16_t>(1 << i);
        register_->SetBitFlags(i, flags_[static_cast<size_t>(i)]);
    }
}

void Bitset_UT::VerifyBitset(Bitset& bs, int16_t count, int32_t value, const std::string& name,
                             const std::string& registerName) {
    const std::string prefix = kPrefix;
    AssertTrue(bs.Count() == count, prefix + name + ".count = " + std::to_string(count));
    AssertTrue(bs.GetValue() == value, prefix + name + ".GetValue() = " + std::to_string(value));
    AssertTrue(bs.Name() == name, "Bitset_UT::TestConstructors bs.Name = " + name);
    AssertTrue(bs.ParentRegister() == registerName, prefix + name + ".ParentRegister = " + registerName);
    for (int16_t i = 0; i < count; ++i) {
        const int16_t p = bs.GetBitParentIndex(i);
        // The set's value is masked but not shifted, so a bit is looked up at its parent index p,
        // not at its position i in the set. With "2:4" and the value 28, the bit whose parent
        // index is 2 is expected to be (28 >> 2) & 1 = 1.
        const bool expected = p >= 0 && p < 8 && ((value >> p) & 1) != 0;
        const std::string bit = std::to_string(i);
        AssertTrue(bs.GetBitValue(i) == expected,
                   prefix + name + ".GetBitValue(" + bit + ") = " + (expected ? "True" : "False"));
        // The range test keeps the array access inside its eight entries; a parent index outside
        // the register is expected to give the flags -1.
        const int16_t flags = (p >= 0 && p < 8) ? flags_[static_cast<size_t>(p)] : int16_t(-1);
        AssertTrue(bs.GetBitFlags(i) == flags, prefix + name + ".GetBitFlags(" + bit + ") = 2 ^ " + bit);
    }
}

void Bitset_UT::CheckValues(Bitset& bs, int16_t count, const std::string& name,
                            const std::vector<std::pair<int32_t, int32_t>>& valueToExpected) {
    for (const auto& [value, expected] : valueToExpected) {
        // The set was initialised before this change and is not initialised again, so it has to
        // follow the register's current value.
        register_->value(value);
        VerifyBitset(bs, count, expected, name, kRegisterName);
    }
}

void Bitset_UT::TestConstructors() {
    Trapped("FAIL: Bitset_UT::TestConstructors unexpected error caught. ", [this] {
        CreateTestRegister();
        Bitset fullBS;
        fullBS.Init("fullBS", register_, "0:7");
        CheckValues(fullBS, 8, "fullBS", {{255, 255}, {0, 0}, {128, 128}});
    });
}

void Bitset_UT::TestBitstrings() {
    Trapped("FAIL: Bitset_UT::TestBitstring unexpected error caught. ", [this] {
        CreateTestRegister();
        struct Case {
            const char* name;
            const char* bits;
            int16_t count;
            std::vector<std::pair<int32_t, int32_t>> values;
        };
        // Each pair is the register's value and that value masked with the chosen bits. For
        // "1,4:7" the mask is 2 + 240 = 242, so 54 (32 + 16 + 4 + 2) gives 50: bit 2 is dropped.
        const Case cases[] = {
            {"singleBS", "3", 1, {{8, 8}, {7, 0}}},
            {"fullColonBS", "0:7", 8, {{255, 255}, {0, 0}, {128, 128}}},
            {"fullCommaBS", "0,1,2,3,4,5,6,7", 8, {{255, 255}, {0, 0}, {128, 128}}},
            {"partialColonBS", "2:4", 3, {{255, 28}, {15, 12}, {248, 24}}},
            {"partialCommaBS", "2,3,4", 3, {{255, 28}, {15, 12}, {248, 24}}},
            {"discontiguousCommaBS", "1,2,5,6,7", 5, {{255, 230}, {22, 6}, {163, 162}}},
            {"discontiguousColonBS", "0:2,5:7", 6, {{255, 231}, {175, 167}, {26, 2}}},
            {"mixedBitstringBS", "1,4:7", 5, {{255, 242}, {196, 192}, {54, 50}}},
        };
        for (const Case& c : cases) {
            // A new set for each case keeps bits of the previous string out of the next; the
            // register is shared.
            Bitset bs;
            bs.Init(c.name, register_, c.bits);
            CheckValues(bs, c.count, c.name, c.values);
        }
    });
}

} // namespace tdl
