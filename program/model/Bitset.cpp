/*
 * Resolves a bit string once into a sorted list of the parent register's bit numbers, then answers
 * questions by looking those bits up in the parent. Callers number the set's bits from 0, and a
 * private lookup translates that into the parent's numbering. Because the parent is shared, a
 * change to the register shows in each bitset built on it. Init has to succeed before the bits can
 * be asked for.
 */
#include "model/Bitset.h"

#include "model/BitConversions.h"
#include "model/RuntimeError.h"

namespace tdl {

void Bitset::Init(const std::string& name, std::shared_ptr<RegisterObject> parent, const std::string& bitString)
{
    if (!parent)
        throw RuntimeError(kErrObjectNotSet);
    // The work is done in local variables and stored at the end, so a failing bit string leaves
    // the previous state untouched.
    std::vector<bool> marked;
    ParseBitString(bitString, marked);
    std::vector<uint8_t> indexes;
    // Going through the parent's bits in ascending order drops marked positions beyond its width
    // and takes a position marked twice once.
    for (int b = 0; b < parent->MaxBits(); ++b) {
        if (static_cast<size_t>(b) < marked.size() && marked[static_cast<size_t>(b)]) {
            if (indexes.size() == 8)
                throw RuntimeError(plat::kErrSubscript);
            indexes.push_back(static_cast<uint8_t>(b));
        }
    }
    if (indexes.empty())
        throw RuntimeError(plat::kErrSubscript);
    name_ = name;
    parent_ = std::move(parent);
    bitIndexes_ = std::move(indexes);
    count_ = static_cast<int16_t>(bitIndexes_.size());
}

std::string Bitset::ParentRegister() const
{
    if (!parent_)
        throw RuntimeError(kErrObjectNotSet);
    return parent_->Name();
}

// Before Init the count is 0, so any index is refused here, before the callers touch the null
// parent.
uint8_t Bitset::Index(int16_t setBit) const
{
    if (setBit < 0 || setBit >= count_)
        throw RuntimeError(plat::kErrSubscript);
    return bitIndexes_[static_cast<size_t>(setBit)];
}

bool Bitset::GetBitValue(int16_t setBit) const { return parent_->GetBit(Index(setBit)); }

int16_t Bitset::GetBitFlags(int16_t setBit) const { return parent_->GetBitFlags(Index(setBit)); }

int16_t Bitset::GetBitParentIndex(int16_t setBit) const { return Index(setBit); }

int16_t Bitset::GetValue() const
{
    int32_t sum = 0;
    for (uint8_t b : bitIndexes_)
        if (parent_->GetBit(b)) {
            // Bit 15 alone would be 32768, too large for the result. The check applies to bits
            // that are set, so a set containing bit 15 still works while that bit is 0. Bits 5 to
            // 7 all set give 32 + 64 + 128 = 224.
            if (b > 14)
                throw RuntimeError(plat::kErrOverflow);
            sum += 1 << b;
        }
    return static_cast<int16_t>(sum);
}

int32_t Bitset::ReadBitsetValue(IDevice& device)
{
    if (!parent_)
        throw RuntimeError(kErrObjectNotSet);
    int16_t none = -1;
    parent_->ReadValue(device, none);
    return parent_->value();
}

int32_t Bitset::WriteBitsetValue(IDevice& device)
{
    if (!parent_)
        throw RuntimeError(kErrObjectNotSet);
    int16_t none = -1;
    parent_->WriteValue(device, none);
    return parent_->value();
}

} // namespace tdl
