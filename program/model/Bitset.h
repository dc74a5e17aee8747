#pragma once
// A named subset of the bits of one register, given by a bit string such as
// "0:2,5:7". It holds no value of its own: it reads and writes through its
// parent register.
#include "model/IDevice.h"
#include "model/RegisterObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tdl {

class Bitset {
public:
    // Keeps the parent's bit numbers that the bit string marks (1 to 8 of
    // them, else error 9); a bad character raises the bit-string error.
    void Init(const std::string& name, std::shared_ptr<RegisterObject> parent, const std::string& bitString);

    const std::string& Name() const { return name_; }
    int16_t Count() const { return count_; }
    // The parent register's name.
    std::string ParentRegister() const;
    std::shared_ptr<RegisterObject> Parent() const { return parent_; }
    bool GetBitValue(int16_t setBit) const;
    int16_t GetBitFlags(int16_t setBit) const;
    int16_t GetBitParentIndex(int16_t setBit) const;
    // The set's bits in their places in the parent (not shifted down);
    // overflow (6) when that does not fit 16 signed bits.
    int16_t GetValue() const;
    // Reads or writes the whole parent register (connector -1) and returns
    // its whole value.
    int32_t ReadBitsetValue(IDevice& device);
    int32_t WriteBitsetValue(IDevice& device);

private:
    uint8_t Index(int16_t setBit) const;

    std::string name_;
    std::shared_ptr<RegisterObject> parent_;
    std::vector<uint8_t> bitIndexes_;
    int16_t count_ = 0;
};

} // namespace tdl
