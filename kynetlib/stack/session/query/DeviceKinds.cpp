/*
 * Translates device kinds, node types and product types through fixed tables, without any state.
 * The two class lookups are the base for the others: matching compares their results, and the
 * listening time depends on the product type's class. Unknown numbers give an empty optional.
 */
#include "DeviceKinds.h"

#include "ProductTypes.h"

using namespace ky::product;

namespace ky {

std::optional<uint32_t> DeviceKindToProductType(uint32_t kind) {
    switch (kind) {
        case 0: case 1: case 2: return Sorvik;
        case 3: case 4: case 5: case 6: case 7: case 8: case 9: return Lumeth;
        case 10: return Bay8a;
        case 11: return Gristan;
        case 13: return Daverin;
        case 14: return SorvikD;
        case 15: return Sorvik_StatusPanel;
        case 16: return Sorvik_PowerSupply;
        case 17: return WLM16;
        case 18: return SorvikFP;
        case 19: return TQ10;
        case 23: return TQ20;
        case 24: return TQ32;
        case 25: return Grid8x4;
        case 26: return Grid8x8;
        case 27: return Grid12x8;
        case 28: return Key3RVK;
        case 29: return Key12RVK;
        default: return std::nullopt;
    }
}

std::optional<uint32_t> NodeTypeProductClass(uint32_t nodeType) {
    switch (nodeType) {
        case 1: return Class_Enclosure;
        case 4: return Class_Accessory;
        case 5: return Class_Controller;
        default: break;
    }
    // Must follow the switch, which has already taken 1, 4 and 5; what remains here is 0, 2, 3 and
    // 6 to 18.
    if (nodeType <= 18) return Class_All;
    return std::nullopt;
}

std::optional<uint32_t> ProductTypeClass(uint32_t type) {
    if (type <= 4 || type == 19 || type == 24) return Class_Enclosure;
    if (type == 5 || (type >= 7 && type <= 13) || type == 18) return Class_Controller;
    if (type >= 14 && type <= 17) return Class_Accessory;
    if (type == 20) return Class_All;
    return std::nullopt;
}

bool ProductTypeMatchesNodeType(uint32_t productType, uint32_t nodeType) {
    const auto productClass = ProductTypeClass(productType);
    const auto nodeClass = NodeTypeProductClass(nodeType);
    // Two unknown numbers do not match: product type 6 with node type 19 gives false.
    return productClass && nodeClass && *productClass == *nodeClass;
}

uint32_t QueryListeningTime(uint32_t productType) {
    // An empty optional never equals a class, so an unknown type such as 6 listens for 7 seconds.
    return ProductTypeClass(productType) == Class_Enclosure ? 1 : 7;
}

}  // namespace ky
