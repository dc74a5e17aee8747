#pragma once
// One setting of a board as the operator sees it: one bit set per register
// that holds part of it, plus what the wizards show with it (widget type,
// help tip, image, description).
#include "model/Bitset.h"
#include "model/IDevice.h"
#include "model/RegisterObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tdl {

class TindlProperty {
public:
    // One bit set per position: Bitset::Init(names[i], registers[i],
    // bitStrings[i]). Counts that differ raise object-error base + 12 and
    // change nothing; empty arrays raise error 9.
    void Init(const std::string& name, const std::vector<std::string>& bitsetNames,
              const std::vector<std::shared_ptr<RegisterObject>>& registers,
              const std::vector<std::string>& bitStrings);

    const std::string& WidgetType() const { return widgetType_; }
    // "None", "Boolean", "Range" or "ColorText" (exact case), else error 502.
    void WidgetType(const std::string& widgetType);
    const std::string& Name() const { return name_; }
    int16_t BitsetCount() const { return static_cast<int16_t>(bitsets_.size()); }
    const std::string& helpTip() const { return helpTip_; }
    void helpTip(const std::string& helpTip) { helpTip_ = helpTip; }
    const std::string& Description() const { return description_; }
    void Description(const std::string& description) { description_ = description; }
    // Error 501 outside 0 .. count - 1.
    std::shared_ptr<Bitset> GetBitset(int16_t index) const;
    // Exact name; nullptr when none.
    std::shared_ptr<Bitset> GetBitsetByName(const std::string& name) const;
    // The parent register name of each bit set, in order; returns the count.
    int16_t GetConstituents(std::vector<std::string>& names) const;
    // Reads or writes the parent register of each bit set in order.
    void ReadValue(IDevice& device);
    void WriteValue(IDevice& device);
    const std::string& ImageFilepath() const { return imageFilepath_; }
    void ImageFilepath(const std::string& path) { imageFilepath_ = path; }

private:
    std::string name_;
    std::vector<std::shared_ptr<Bitset>> bitsets_;
    std::string widgetType_ = "None";
    std::string helpTip_;
    std::string imageFilepath_;
    std::string description_;
};

} // namespace tdl
