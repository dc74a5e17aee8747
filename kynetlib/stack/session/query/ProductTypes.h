#pragma once
// The product-type numbers of the client interface (CVProductType), as the
// device query and the discovery model record them.
#include <cstdint>

namespace ky::product {
constexpr uint32_t Sorvik = 0;
constexpr uint32_t Gristan = 1;
constexpr uint32_t Lumeth = 2;
constexpr uint32_t Bay8a = 3;
constexpr uint32_t Daverin = 4;
constexpr uint32_t Grid12x8 = 5;
constexpr uint32_t Grid8x8 = 6;
constexpr uint32_t Grid8x4 = 7;
constexpr uint32_t TQ10 = 8;
constexpr uint32_t TQ20 = 9;
constexpr uint32_t SorvikFP = 10;
constexpr uint32_t TQ32 = 11;
constexpr uint32_t Key3RVK = 12;
constexpr uint32_t Key12RVK = 13;
constexpr uint32_t WLM16 = 14;
constexpr uint32_t Sorvik_StatusPanel = 15;
constexpr uint32_t Sorvik_PowerSupply = 16;
constexpr uint32_t Class_Accessory = 17;
constexpr uint32_t Class_Controller = 18;
constexpr uint32_t Class_Enclosure = 19;
constexpr uint32_t Class_All = 20;
constexpr uint32_t TQ15 = 21;
constexpr uint32_t Key3RVK_LP = 22;
constexpr uint32_t Key12RVK_LP = 23;
constexpr uint32_t SorvikD = 24;
}  // namespace ky::product
