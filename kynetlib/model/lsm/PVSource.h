#pragma once
// The source feeding a signal part: for an output's aspi the aspi of the
// input signal part that feeds it, or a reserved value (0xFFFF none,
// 0xFFFD unknown). Origins are the channels on whose behalf it was set.
#include "LSMPropertyValue.h"

#include <cstdint>
#include <set>

namespace ky {

class ChannelComponent;

class PVSource : public LSMPropertyValue {
public:
    PVSource() = default;
    explicit PVSource(uint32_t value) : value_(value) {}

    uint32_t GetValue() const { return value_; }
    void AddOrigin(ChannelComponent* channel) { origins_.insert(channel); }
    const std::set<ChannelComponent*>& GetOrigins() const { return origins_; }

    // True only for another PVSource of the same value; origins do not count.
    bool Equals(const LSMPropertyValue* other) const override;
    LSMPropertyValue* Clone() const override;

private:
    uint32_t value_ = 0xFFFD;
    std::set<ChannelComponent*> origins_;
};

} // namespace ky
