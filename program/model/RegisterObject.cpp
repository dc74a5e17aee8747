/*
 * Holds a register as a row of single bits, bit 0 being the least significant, and converts
 * between that row, an integer value and the bytes a device transfers. Reading fills the bits from
 * the device and writing packs them into bytes; both then pass on to the dependent registers with
 * the same connector. Changing the value marks the register dirty, and a read or a completed write
 * clears the mark.
 */
#include "model/RegisterObject.h"

#include "model/BitConversions.h"
#include "model/RuntimeError.h"

#include <algorithm>

namespace tdl {

RegisterObject::RegisterObject() { Init(0, 0, 8, 8, "", ""); }

RegisterObject::RegisterObject(int32_t baseAddress, int32_t address, int16_t reference, int16_t bitCount,
                               const std::string& name, const std::string& description)
{
    Init(baseAddress, address, reference, bitCount, name, description);
}

void RegisterObject::Init(int32_t baseAddress, int32_t address, int16_t reference, int16_t bitCount,
                          const std::string& name, const std::string& description)
{
    // Checked before any field changes, so a rejected bit count leaves the register as it was.
    if (bitCount < 1)
        throw RuntimeError(plat::kErrSubscript);
    // Fresh bits: states, flags and descriptions from an earlier Init are dropped.
    bits_.assign(static_cast<size_t>(bitCount), Bit());
    baseAddress_ = baseAddress;
    address_ = address;
    reference_ = reference;
    bitCount_ = bitCount;
    // Rounds up to whole bytes: 8 bits need 1 byte, 12 bits need 2.
    byteCount_ = static_cast<int16_t>((bitCount + 7) / 8);
    name_ = name;
    description_ = description;
    dirty_ = false;
}

int32_t RegisterObject::MaxValue() const
{
    // With 31 bits the result is 2147483647, the largest a signed 32-bit integer holds; 8 bits
    // give 255.
    if (bitCount_ > 31)
        throw RuntimeError(plat::kErrOverflow);
    return static_cast<int32_t>((int64_t{1} << bitCount_) - 1);
}

// Adds up the weights of the bits that are on: bits 0 and 2 give 5.
int32_t RegisterObject::value() const
{
    int64_t sum = 0;
    size_t i = 0;
    for (auto bit = bits_.begin(); bit != bits_.end(); ++bit, ++i)
        if (bit->on) {
            // Only a bit that is on can overflow, so a wider register still has a value while its
            // bits above 30 are off.
            if (i > 30)
                throw RuntimeError(plat::kErrOverflow);
            sum += int64_t{1} << i;
        }
    return static_cast<int32_t>(sum);
}

void RegisterObject::value(int32_t newValue)
{
    // Setting the value already held does not mark the register dirty.
    if (newValue == value())
        return;
    if (newValue < MinValue() || newValue > MaxValue())
        throw plat::ProgramError(10, "RegisterObject::LetValue",
                                 "Value " + std::to_string(newValue) + " out of range for register with " +
                                     std::to_string(bitCount_) + " bits");
    std::vector<uint8_t> bytes;
    LongToBytes(newValue, bytes);
    // Byte k covers bits 8k to 8k+7, and bytes beyond those converted count as 0. The inner bound
    // stops at the last bit when the width is no multiple of 8. For 300 in a 12-bit register, bits
    // 2, 3, 5 and 8 end up on.
    for (size_t k = 0; k < static_cast<size_t>(byteCount_); ++k) {
        std::vector<bool> byteBits = ByteToBits(k < bytes.size() ? bytes[k] : 0);
        for (size_t b = 0; b < 8 && 8 * k + b < bits_.size(); ++b)
            bits_[8 * k + b].on = byteBits[b];
    }
    dirty_ = true;
}

int32_t RegisterObject::ReadValue(IDevice& device, int16_t& connector)
{
    const int16_t named = connector;  // the device may change the caller's copy
    dirty_ = false;
    int32_t processor = baseAddress_;
    int32_t parameter = address_;
    int16_t count = byteCount_;
    std::vector<uint8_t> data = device.ReadFrom(processor, parameter, count, connector);
    // Only bytes that the device really returned and that the register holds.
    size_t returned = count < 0 ? 0 : static_cast<size_t>(count);
    // The smallest of the reported count, the data received and the register's own size wins, so
    // neither the data nor the bits are overrun. If a 12-bit register gets one byte back, bits 0
    // to 7 are updated and bits 8 to 11 keep their state.
    returned = std::min(std::min(returned, data.size()), static_cast<size_t>(byteCount_));
    const size_t known = std::min(bits_.size(), 8 * returned);
    auto bit = bits_.begin();
    for (size_t i = 0; i < known; ++i, ++bit)
        bit->on = (data[i / 8] >> (i % 8)) & 1;  // least significant bit first, as ByteToBits
    // Dependents sit on the same connector as this register: a link that
    // addresses connectors could not reach them without it.
    for (const auto& dependent : dependencies_) {
        // A fresh copy for each dependent, since the call may change the one it is given.
        int16_t same = named;
        dependent->ReadValue(device, same);
    }
    return value();
}

void RegisterObject::WriteValue(IDevice& device, int16_t& connector)
{
    const int16_t named = connector;  // the device may change the caller's copy
    std::vector<uint8_t> data(static_cast<size_t>(byteCount_));
    // Padded with off bits to whole bytes, so the last group of eight is complete: a 12-bit
    // register is packed from 16 bits.
    std::vector<bool> padded(static_cast<size_t>(byteCount_) * 8, false);
    for (size_t i = 0; i < bits_.size() && i < padded.size(); ++i)
        padded[i] = bits_[i].on;
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = BitsToByte(Extract8Bits(padded, static_cast<int32_t>(8 * k), 8));
    int32_t processor = baseAddress_;
    int32_t parameter = address_;
    device.WriteTo(processor, parameter, data, byteCount_, connector);
    // Dependents sit on the same connector as this register.
    for (const auto& dependent : dependencies_) {
        int16_t same = named;
        dependent->WriteValue(device, same);
    }
    // Reached only when no call above raised; an exception from the device or a dependent leaves
    // the dirty mark as it was.
    dirty_ = false;
}

// Raises error 10 with a text such as "Flag index, 9, out of range", under the source name the
// caller passes.
void RegisterObject::CheckBit(int16_t bit, const char* source, const char* what) const
{
    if (bit < 0 || bit >= bitCount_)
        throw plat::ProgramError(10, source, std::string(what) + ", " + std::to_string(bit) + ", out of range");
}

void RegisterObject::ChangeBitFlags(int16_t bit, int16_t bitsToSet, int16_t bitsToClear)
{
    CheckBit(bit, "RegisterObject::SetFlags", "Flag index");
    int16_t& flags = bits_[static_cast<size_t>(bit)].flags;
    // Clearing comes last, so a flag in both masks ends up cleared: flags 1, set 6, clear 2 gives
    // 5.
    flags = static_cast<int16_t>((flags | bitsToSet) & ~bitsToClear);
}

// Replaces the whole flag word, unlike ChangeBitFlags, and raises the subscript error for a bad
// index instead of error 10.
void RegisterObject::SetBitFlags(int16_t bit, int16_t flags)
{
    if (bit < 0 || bit >= bitCount_)
        throw RuntimeError(plat::kErrSubscript);
    bits_[static_cast<size_t>(bit)].flags = flags;
}

void RegisterObject::SetBit(int16_t bit, bool on)
{
    CheckBit(bit, "RegisterObject::SetBit", "Flag index");
    bits_[static_cast<size_t>(bit)].on = on;
}

bool RegisterObject::GetBit(int16_t bit) const
{
    CheckBit(bit, "RegisterObject::GetBit", "Flag index");
    return bits_[static_cast<size_t>(bit)].on;
}

int16_t RegisterObject::GetBitFlags(int16_t bit) const
{
    CheckBit(bit, "RegisterObject::GetBitFlag", "Flag index");
    return bits_[static_cast<size_t>(bit)].flags;
}

void RegisterObject::SetBitDescription(int16_t bit, const std::string& description)
{
    CheckBit(bit, "RegisterObject::SetBitDescription", "Bit index");
    bits_[static_cast<size_t>(bit)].description = description;
}

std::string RegisterObject::GetBitDescription(int16_t bit) const
{
    CheckBit(bit, "RegisterObject::GetBitDescription", "Bit index");
    return bits_[static_cast<size_t>(bit)].description;
}

// Dependents are read and written recursively in the order added, after this register, so they
// must not form a cycle.
void RegisterObject::AddDependency(std::shared_ptr<RegisterObject> dependent)
{
    if (!dependent)
        throw RuntimeError(kErrObjectNotSet);
    dependencies_.push_back(std::move(dependent));
}

} // namespace tdl
