// The timing arithmetic against values worked out by hand from the board's
// clock-generator table: band edges, the presets, and the clamp of the pump.
#include "pelder/PelderArithmetic.h"

#include <gtest/gtest.h>

namespace tdl::pelder {
namespace {

struct ModeCase {
    int16_t width, height, rate;
    uint8_t expected;
};

TEST(PelderArithmetic, VcoChargePumpOfModesAtBandEdgesAndPresets) {
    const ModeCase cases[] = {
        // f just below and above 45 MHz (44.99 and 45.07)
        {800, 600, 69, 0x28},    // band 0, pump 5
        {640, 480, 108, 0x58},   // band 1, pump 3
        // just below and above 90 MHz (89.74 and 90.14)
        {1024, 768, 84, 0x70},   // band 1, pump 6
        {1280, 960, 54, 0x98},   // band 2, pump 3
        // just below and above 150 MHz (149.57 and 150.09)
        {1280, 1024, 84, 0xA0},  // band 2, pump 4
        {1152, 864, 111, 0xE8},  // band 3, pump 5
        // presets
        {640, 480, 60, 0x10},
        {1024, 768, 60, 0x60},
        {1024, 768, 85, 0x98},
        {1280, 1024, 60, 0x98},
        {1280, 1024, 85, 0xE8},
        {1600, 1200, 85, 0xF8},
        {1920, 1080, 60, 0xF0},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.rate));
        EXPECT_EQ(ComputeVcoChargePump(c.width, c.height, c.rate), c.expected);
    }
}

TEST(PelderArithmetic, BandEdgesBelongToTheUpperBand) {
    const struct {
        float rate;
        uint8_t expected;
    } cases[] = {{44.99f, 0x28}, {45.0f, 0x58}, {89.99f, 0x70}, {90.0f, 0x98}, {149.99f, 0xA0}, {150.0f, 0xE8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(VcoChargePumpForRate(c.rate), c.expected);
    }
}

TEST(PelderArithmetic, ChargePumpIsClampedAndNeverReachesTheBandBits) {
    // 4000x3000 at 85 Hz: about 1385 MHz, the line gives a pump of 34.
    const uint8_t fast = ComputeVcoChargePump(4000, 3000, 85);
    EXPECT_EQ(fast >> 6, 3);
    EXPECT_EQ((fast >> 3) & 7, 7);
    EXPECT_EQ(fast & 7, 0);
    // 100x100 at 56 Hz: under 1 MHz, the line gives a pump of -2.
    EXPECT_EQ(ComputeVcoChargePump(100, 100, 56), 0x00);
    EXPECT_EQ(ChargePump(1.0e6f), 7);
    EXPECT_EQ(ChargePump(0.0f), 0);
}

TEST(PelderArithmetic, DividerAndRoundingHalvesToEven) {
    EXPECT_EQ(PllDivider(640), 0x3400);
    EXPECT_EQ(PllDivider(1024), 0x5330);  // 1331.2 -> 1331
    EXPECT_EQ(PllDivider(1920), 0x9C00);
    EXPECT_EQ(RoundHalfEven(2.5), 2.0);
    EXPECT_EQ(RoundHalfEven(3.5), 4.0);
    EXPECT_EQ(RoundHalfEven(-2.5), -2.0);
}

} // namespace
} // namespace tdl::pelder
