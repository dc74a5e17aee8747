/*
 * Ties one named setting to the register bits that hold it. Init pairs names, registers and bit
 * strings by position into bit sets; the lookups hand these out, and ReadValue and WriteValue pass
 * the caller's device to them in that same order.
 */
#include "model/TindlProperty.h"

#include "model/RuntimeError.h"

namespace tdl {

void TindlProperty::Init(const std::string& name, const std::vector<std::string>& bitsetNames,
                         const std::vector<std::shared_ptr<RegisterObject>>& registers,
                         const std::vector<std::string>& bitStrings)
{
    if (bitsetNames.size() != registers.size() || bitStrings.size() != bitsetNames.size())
        throw plat::ProgramError(plat::kObjectErrorBase + 12, "TindlProperty::Init", "Container counts did not match");
    if (bitsetNames.empty())
        throw RuntimeError(plat::kErrSubscript);
    // Built aside and moved in last, so a bit set that fails to initialise leaves the former name
    // and bit sets in place.
    std::vector<std::shared_ptr<Bitset>> built;
    for (size_t i = 0; i < bitsetNames.size(); ++i) {
        auto set = std::make_shared<Bitset>();
        set->Init(bitsetNames[i], registers[i], bitStrings[i]);
        built.push_back(std::move(set));
    }
    name_ = name;
    bitsets_ = std::move(built);
}

void TindlProperty::WidgetType(const std::string& widgetType)
{
    if (widgetType != "None" && widgetType != "Boolean" && widgetType != "Range" && widgetType != "ColorText")
        throw plat::ProgramError(502, "TindlProperty::WidgetType",
                                 "Invalide string of " + widgetType + " to set WidgetType");
    widgetType_ = widgetType;
}

std::shared_ptr<Bitset> TindlProperty::GetBitset(int16_t index) const
{
    // With three bit sets, 0 to 2 pass and 3 raises the error.
    if (index < 0 || index >= BitsetCount())
        throw plat::ProgramError(501, "class TindlProperty", "Index was out of range.");
    return bitsets_[static_cast<size_t>(index)];
}

std::shared_ptr<Bitset> TindlProperty::GetBitsetByName(const std::string& name) const
{
    for (const auto& set : bitsets_)
        if (set->Name() == name)
            return set;
    return nullptr;
}

int16_t TindlProperty::GetConstituents(std::vector<std::string>& names) const
{
    names.clear();
    // A register that holds two parts of the setting is listed twice. Nothing is merged, so
    // position i here matches GetBitset(i).
    for (const auto& set : bitsets_)
        names.push_back(set->ParentRegister());
    return BitsetCount();
}

void TindlProperty::ReadValue(IDevice& device)
{
    for (const auto& set : bitsets_)
        set->ReadBitsetValue(device);
}

void TindlProperty::WriteValue(IDevice& device)
{
    for (const auto& set : bitsets_)
        set->WriteBitsetValue(device);
}

} // namespace tdl
