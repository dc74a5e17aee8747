#pragma once
// The register arithmetic of the Pelder board's video timing: rounding as the
// board's tools round (halves to even), the PLL divider of a width, the pixel
// rate of a video mode and the "VCO/CPMP" byte (VCO band in bits 7-6, charge
// pump in bits 5-3). Plain functions without state.
#include <cstdint>

namespace tdl::pelder {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// PLL divider register value of a line width: 16 x (width x 1.3 rounded).
int32_t PllDivider(int32_t width);

// Pixel rate in MHz of a video mode, as the board's clock generator sees it.
float PixelRateMHz(int32_t width, int32_t height, int32_t refreshRate);

// The VCO band of a pixel rate (0 below 45 MHz, 1 below 90, 2 below 150, 3 above).
int32_t VcoBand(float pixelRateMHz);

// The charge-pump setting of a pixel rate, clamped to the three bits the
// register holds (0..7), so that it never reaches the band bits.
int32_t ChargePump(float pixelRateMHz);

// The "VCO/CPMP" byte of a pixel rate: band x 64 or pump x 8.
uint8_t VcoChargePumpForRate(float pixelRateMHz);

// The "VCO/CPMP" byte of a video mode.
uint8_t ComputeVcoChargePump(int16_t width, int16_t height, int16_t refreshRate);

} // namespace tdl::pelder
