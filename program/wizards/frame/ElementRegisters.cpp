/*
 * Moves an element's value between its register objects and the device, and works out the largest
 * value its bits can hold. An element may span several bit sets, each in a register found by name;
 * set 0 carries the lowest byte and each later set weighs 256 times more. A property or register
 * that is not found raises kErrObjectNotSet.
 */
#include "ElementRegisters.h"

#include "ElementBits.h"

#include "model/RuntimeError.h"

#include <algorithm>

namespace tdl {

namespace {

std::shared_ptr<TindlProperty> PropertyOf(IConfigController& controller, const std::string& name) {
    auto property = controller.GetPropertyByName(name);
    if (!property) throw RuntimeError(kErrObjectNotSet);
    return property;
}

} // namespace

void ElementRegisters::Write(IConfigController& controller, const std::string& name, int32_t value, IDevice& device,
                             const Address& address) {
    auto property = PropertyOf(controller, name);
    auto write = [&](int16_t index, int32_t part) {
        auto bitset = property->GetBitset(index);
        auto reg = controller.GetI2CRegisterByName(bitset->ParentRegister());
        if (!reg) throw RuntimeError(kErrObjectNotSet);
        // The neighbouring bits come from the value the register object holds; no ReadValue
        // precedes this.
        reg->value(ElementBits::Deposit(*bitset, reg->value(), part));
        int16_t to = address(*reg);
        reg->WriteValue(device, to);
    };
    const int16_t n = property->BitsetCount();
    if (n < 2) {
        write(0, value);
        return;
    }
    int64_t rest = value;
    // Highest set first: with two sets, 0x1234 sends 0x12 to set 1, then 0x34 to set 0.
    for (int16_t i = static_cast<int16_t>(n - 1); i >= 0; --i) {
        const int64_t weight = int64_t{1} << (8 * i);
        const int64_t part = rest / weight;
        // Only the first pass can fail, since later remainders stay below 256 in size; an overflow
        // therefore throws before any register is written.
        if (part > INT16_MAX || part < INT16_MIN) throw RuntimeError(plat::kErrOverflow);
        write(i, static_cast<int32_t>(part));
        rest -= part * weight;
    }
}

int32_t ElementRegisters::Read(IConfigController& controller, const std::string& name, IDevice& device,
                               const Address& address) {
    auto property = PropertyOf(controller, name);
    const int16_t n = property->BitsetCount();
    int64_t result = 0;
    // A count of 0 still reads set 0, matching the single-set path in Write.
    for (int16_t i = static_cast<int16_t>(std::max<int16_t>(n, 1) - 1); i >= 0; --i) {
        auto bitset = property->GetBitset(i);
        auto reg = controller.GetI2CRegisterByName(bitset->ParentRegister());
        if (!reg) throw RuntimeError(kErrObjectNotSet);
        int16_t from = address(*reg);
        reg->ReadValue(device, from);
        result += static_cast<int64_t>(ElementBits::Extract(*bitset, reg->value())) << (8 * i);
    }
    if (result > INT32_MAX) throw RuntimeError(plat::kErrOverflow);
    return static_cast<int32_t>(result);
}

int32_t ElementRegisters::Maximum(IConfigController& controller, const std::string& name) {
    auto property = PropertyOf(controller, name);
    int32_t bits = 0;
    const int16_t n = property->BitsetCount();
    if (n < 2) {
        bits = property->GetBitset(0)->Count();
    } else {
        for (int16_t i = 0; i < n; ++i) bits += property->GetBitset(i)->Count();
    }
    // 31 bits give INT32_MAX, the most the return type holds; sets of 8 and 2 bits give 1023.
    if (bits >= 32) throw RuntimeError(plat::kErrOverflow);
    return static_cast<int32_t>((int64_t{1} << bits) - 1);
}

} // namespace tdl
