/*
 * Maps between a set's scattered register bits and a packed number, using position i in the set as
 * bit i.
 */
#include "ElementBits.h"

namespace tdl {

int32_t ElementBits::Extract(const Bitset& set, int32_t registerValue) {
    int32_t bits = 0;
    for (int16_t i = 0; i < set.Count(); ++i)
        if (registerValue & (int32_t{1} << set.GetBitParentIndex(i))) bits |= int32_t{1} << i;
    return bits;
}

// With parent bits 4 and 5, register 0xC1 and bits 2 give 0xE1.
int32_t ElementBits::Deposit(const Bitset& set, int32_t registerValue, int32_t bits) {
    int32_t value = registerValue;
    for (int16_t i = 0; i < set.Count(); ++i) {
        const int32_t mask = int32_t{1} << set.GetBitParentIndex(i);
        if (bits & (int32_t{1} << i)) value |= mask;
        else value &= ~mask;
    }
    return value;
}

} // namespace tdl
