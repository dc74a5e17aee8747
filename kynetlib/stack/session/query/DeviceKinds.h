#pragma once
// Translations between the configuration-file model's device kinds and node
// types, the client interface's product types, and the listening time of a
// device query.
#include <cstdint>
#include <optional>

namespace ky {
// The product type of a device kind; none for kinds 12, 20-22 and above 29,
// which callers must report rather than record as some other product.
std::optional<uint32_t> DeviceKindToProductType(uint32_t deviceKind);
// The product class (Class_Enclosure, Class_Accessory, Class_Controller or
// Class_All) of a configuration node type; none for node types above 18.
std::optional<uint32_t> NodeTypeProductClass(uint32_t nodeType);
// The class a product type belongs to; none for 6, 21-23 and above 24.
std::optional<uint32_t> ProductTypeClass(uint32_t productType);
// Whether a product type's class equals the node type's class.
bool ProductTypeMatchesNodeType(uint32_t productType, uint32_t nodeType);
// Seconds a device query listens: 1 for the enclosure types, else 7.
uint32_t QueryListeningTime(uint32_t productType);
}  // namespace ky
