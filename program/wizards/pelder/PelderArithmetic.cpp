#include "PelderArithmetic.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace tdl::pelder {

namespace {

struct BandLine {
    float offset;
    float slope;
    float base;
};

// Charge-pump line of each VCO band.
constexpr BandLine kBands[4] = {{22.0f, 0.167f, 1.5f}, {44.0f, 0.0714f, 2.5f}, {70.0f, 0.023f, 2.5f},
                                {70.0f, 0.023f, 3.5f}};

constexpr int32_t kMaxPump = 7;

} // namespace

double RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode; make sure it is to-nearest.
    const int mode = std::fegetround();
    if (mode != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    if (mode != FE_TONEAREST) std::fesetround(mode);
    return rounded;
}

int32_t PllDivider(int32_t width) { return static_cast<int32_t>(RoundHalfEven(width * 1.3)) * 16; }

float PixelRateMHz(int32_t width, int32_t height, int32_t refreshRate) {
    const double rate = (height / 1000.0 * refreshRate * 1.045) * (width / 1000.0 * 1.3);
    return static_cast<float>(rate);
}

int32_t VcoBand(float pixelRateMHz) {
    if (pixelRateMHz < 45.0f) return 0;
    if (pixelRateMHz < 90.0f) return 1;
    if (pixelRateMHz < 150.0f) return 2;
    return 3;
}

int32_t ChargePump(float pixelRateMHz) {
    const BandLine& line = kBands[VcoBand(pixelRateMHz)];
    const float pump = (pixelRateMHz - line.offset) * line.slope + line.base;
    const double rounded = RoundHalfEven(pump);
    return static_cast<int32_t>(std::clamp(rounded, 0.0, static_cast<double>(kMaxPump)));
}

uint8_t VcoChargePumpForRate(float pixelRateMHz) {
    return static_cast<uint8_t>((VcoBand(pixelRateMHz) << 6) | (ChargePump(pixelRateMHz) << 3));
}

uint8_t ComputeVcoChargePump(int16_t width, int16_t height, int16_t refreshRate) {
    return VcoChargePumpForRate(PixelRateMHz(width, height, refreshRate));
}

} // namespace tdl::pelder
