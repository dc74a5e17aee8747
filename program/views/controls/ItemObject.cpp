/*
 * Keeps one register's value, captions and per-bit data, and tells an optional listener of changes
 * before the setter returns. Init has to come first: it sets the range that value() tests and
 * sizes the two per-bit lists, which are empty until then, so a bit access before it fails in
 * CheckBit. A second Init resets the bit data.
 */
#include "views/controls/ItemObject.h"

#include "error/ProgramError.h"
#include "model/RuntimeError.h"

namespace tdl {

void ItemObject::Init(int16_t index, const std::string& name, const std::string& group, int32_t value,
                      int32_t maxValue, int32_t minValue, const std::string& uiType) {
    maxValue_ = maxValue;
    minValue_ = minValue;
    name_ = name;
    group_ = group;
    uiType_ = uiType;
    index_ = index;
    // Range and index must be in place by now: value() tests against the one and hands the other
    // to the listener.
    this->value(value);
    // The bit count is summed in 16 bits, as stored items expect.
    int32_t sum = 0;
    int16_t bits = -1;
    // Looks for the first i whose sum exceeds maxValue_: for 255 the sum is 255 at i = 7 and 511
    // at i = 8, so bits becomes 8. A maximum of 0 gives no bits.
    for (int16_t i = 0; i <= 15; ++i) {
        sum += 1 << i;
        if (sum > 32767) throw RuntimeError(plat::kErrOverflow);
        if (sum > maxValue_) {
            bits = i;
            break;
        }
    }
    if (bits < 0) throw RuntimeError(plat::kErrOverflow);
    restricted_.assign(static_cast<size_t>(bits), 0);
    prompts_.assign(static_cast<size_t>(bits), std::string());
}

void ItemObject::value(int32_t newValue) {
    if (newValue >= minValue_ && newValue <= maxValue_) value_ = newValue;
    // After a refused value this announces the old one, which was kept.
    if (listener_) listener_->ValueChanged(*this, index_, value_);
}

void ItemObject::NameToolTip(const std::string& tip) {
    nameToolTip_ = tip;
    if (listener_) listener_->NameTipChanged(*this, index_, tip);
}

void ItemObject::CheckBit(int16_t bit) const {
    if (bit < 0) throw RuntimeError(plat::kErrSubscript);
    if (bit >= BitCount())
        throw plat::ProgramError(plat::kObjectErrorBase + 1, "ItemObject::SetRestrictedBit",
                                 "Bit index of " + std::to_string(bit) + " out of range: 0 to " +
                                     std::to_string(BitCount()));
}

void ItemObject::SetRestrictedBit(int16_t bit, int16_t status) {
    CheckBit(bit);
    restricted_[static_cast<size_t>(bit)] = status;
    if (listener_) listener_->BitRestrictionChanged(*this, index_, bit, status);
}

int16_t ItemObject::GetRestrictedBit(int16_t bit) const {
    CheckBit(bit);
    return restricted_[static_cast<size_t>(bit)];
}

void ItemObject::SetBitPrompt(int16_t bit, const std::string& prompt) {
    CheckBit(bit);
    prompts_[static_cast<size_t>(bit)] = prompt;
    if (listener_) listener_->BitPromptChanged(*this, index_, bit, prompt);
}

std::string ItemObject::GetBitPrompt(int16_t bit) const {
    CheckBit(bit);
    return prompts_[static_cast<size_t>(bit)];
}

} // namespace tdl
