#pragma once
// One register of a board's signal processor: a value of a fixed number of
// bits at an address, a flag word and a description per bit, a dirty mark and
// the registers read and written together with it (its dependents). It reads
// and writes itself through the device the caller passes.
//
// Dependents must not form a cycle (the controller refuses one when it loads
// a product). GUI thread only.
#include "model/IDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tdl {

class RegisterObject {
public:
    // Flag words the controller stores per bit.
    static constexpr int16_t kReadOnly = 1;
    static constexpr int16_t kReadWrite = 2;
    static constexpr int16_t kWriteOnly = 4;
    static constexpr int16_t kReserved = 128;

    // As Init(0, 0, 8, 8, "", "").
    RegisterObject();
    // As Init with these values.
    RegisterObject(int32_t baseAddress, int32_t address, int16_t reference, int16_t bitCount,
                   const std::string& name, const std::string& description);

    // Re-creates the per-bit arrays (bits false, flags 0, descriptions empty)
    // and sets the fields; not dirty. A bit count below 1 raises error 9.
    void Init(int32_t baseAddress, int32_t address, int16_t reference, int16_t bitCount,
              const std::string& name, const std::string& description);

    const std::string& Description() const { return description_; }
    bool IsDirty() const { return dirty_; }
    void IsDirty(bool dirty) { dirty_ = dirty; }
    int16_t Reference() const { return reference_; }
    // 2^bits - 1; overflow (6) for more than 31 bits.
    int32_t MaxValue() const;
    int32_t MinValue() const { return 0; }
    int16_t MaxBits() const { return bitCount_; }
    const std::string& Name() const { return name_; }
    int32_t Address() const { return address_; }
    int32_t BaseAddress() const { return baseAddress_; }
    int16_t ByteCount() const { return byteCount_; }

    // The model value.
    int32_t value() const;
    // Sets the model value and the dirty mark; the same value changes nothing;
    // a value outside MinValue..MaxValue raises error 10.
    void value(int32_t newValue);

    // Reads the register, then its dependents on the same connector; clean afterwards.
    int32_t ReadValue(IDevice& device, int16_t& connector);
    // Writes the register, then its dependents on the same connector; clean afterwards.
    void WriteValue(IDevice& device, int16_t& connector);

    void ChangeBitFlags(int16_t bit, int16_t bitsToSet, int16_t bitsToClear);
    void SetBitFlags(int16_t bit, int16_t flags);
    // Does not touch the dirty mark.
    void SetBit(int16_t bit, bool on);
    bool GetBit(int16_t bit) const;
    int16_t GetBitFlags(int16_t bit) const;
    void SetBitDescription(int16_t bit, const std::string& description);
    std::string GetBitDescription(int16_t bit) const;

    void AddDependency(std::shared_ptr<RegisterObject> dependent);

private:
    void CheckBit(int16_t bit, const char* source, const char* what) const;

    int32_t baseAddress_ = 0;
    int32_t address_ = 0;
    int16_t reference_ = 8;
    int16_t bitCount_ = 8;
    int16_t byteCount_ = 1;
    std::string name_;
    std::string description_;
    // What the register keeps per bit, in one array: one allocation per
    // register instead of one per kind.
    struct Bit {
        bool on = false;
        int16_t flags = 0;
        std::string description;
    };
    std::vector<Bit> bits_;
    bool dirty_ = false;
    std::vector<std::shared_ptr<RegisterObject>> dependencies_;
};

} // namespace tdl
