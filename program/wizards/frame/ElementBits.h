#pragma once
// The bits of a configuration element within its register. A bit set names
// the bits of its parent register that belong to the element; the other bits
// of that register belong to other elements or to the board (reserved or
// read-only bits) and are kept as they are when the element is written.
#include "model/Bitset.h"

#include <cstdint>

namespace tdl {

class ElementBits {
public:
    // The set's bits of a register value, shifted down: the set's first bit
    // becomes bit 0.
    static int32_t Extract(const Bitset& set, int32_t registerValue);
    // The register value with the set's bits replaced by the low bits of
    // `bits` (bit 0 to the set's first bit); every other bit kept.
    static int32_t Deposit(const Bitset& set, int32_t registerValue, int32_t bits);
};

} // namespace tdl
