#pragma once
// The display data of one register: value and range, name and group, tool
// tips, and per bit an access status and a prompt. Every change is announced
// synchronously to the listener (the register display). GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace tdl {

class ItemObject {
public:
    class Events {
    public:
        virtual ~Events() = default;
        virtual void ValueChanged(ItemObject& item, int16_t index, int32_t value) = 0;
        virtual void BitRestrictionChanged(ItemObject& item, int16_t index, int16_t bit, int16_t status) = 0;
        virtual void BitPromptChanged(ItemObject& item, int16_t index, int16_t bit, const std::string& prompt) = 0;
        virtual void NameTipChanged(ItemObject& item, int16_t index, const std::string& tip) = 0;
    };

    explicit ItemObject(Events* listener = nullptr) : listener_(listener) {}

    // The bit count follows from maxValue (255 gives 8); a maxValue of 32767
    // or more overflows (error 6) after the value is set.
    void Init(int16_t index, const std::string& name, const std::string& group, int32_t value,
              int32_t maxValue, int32_t minValue, const std::string& uiType);

    int32_t value() const { return value_; }
    // Stored only within MinValue..MaxValue; ValueChanged in any case.
    void value(int32_t newValue);
    int32_t MaxValue() const { return maxValue_; }
    int32_t MinValue() const { return minValue_; }
    const std::string& UI_Type() const { return uiType_; }
    const std::string& Name() const { return name_; }
    const std::string& Group() const { return group_; }
    int16_t index() const { return index_; }
    const std::string& NameToolTip() const { return nameToolTip_; }
    void NameToolTip(const std::string& tip);
    const std::string& GroupToolTip() const { return groupToolTip_; }
    void GroupToolTip(const std::string& tip) { groupToolTip_ = tip; }
    void SetRestrictedBit(int16_t bit, int16_t status);
    int16_t GetRestrictedBit(int16_t bit) const;
    void SetBitPrompt(int16_t bit, const std::string& prompt);
    std::string GetBitPrompt(int16_t bit) const;

    int16_t BitCount() const { return static_cast<int16_t>(restricted_.size()); }

private:
    void CheckBit(int16_t bit) const;

    Events* listener_;
    int32_t maxValue_ = 0;
    int32_t minValue_ = 0;
    int32_t value_ = 0;
    std::string name_;
    std::string group_;
    std::string uiType_;
    std::string nameToolTip_;
    std::string groupToolTip_;
    int16_t index_ = 0;
    std::vector<int16_t> restricted_;
    std::vector<std::string> prompts_;
};

} // namespace tdl
