/*
 * Converts product types to text and back through one table, kCVProductTypeTexts, in which the
 * position of a text is the numeric value of its type. Invoke offers both conversions by member
 * name.
 */
#include "utilities/Utilities.h"

#include "com/DispatchTable.h"

namespace corvane {

std::string Utilities::CVProductTypeToString(CVProductType t) {
    const auto index = static_cast<int32_t>(t);
    // The signed index lets a value such as -1 from a late-bound caller be turned away before it
    // is used as a table position.
    if (index < 0 || index >= static_cast<int32_t>(kCVProductTypeTexts.size())) {
        return std::string(kUnrecognizedCVProductType);
    }
    return std::string(kCVProductTypeTexts[static_cast<size_t>(index)]);
}

CVProductType Utilities::StringToCVProductType(const std::string& str) {
    for (size_t i = 0; i < kCVProductTypeTexts.size(); ++i) {
        if (kCVProductTypeTexts[i] == str) return static_cast<CVProductType>(i);
    }
    // Text that matches no entry exactly, letter case included, ends here instead of raising an
    // error.
    return CVProductType_Class_All;
}

plat::ComValue Utilities::Invoke(std::string_view member, std::span<const plat::ComValue> args) {
    static const plat::DispatchTable<Utilities> table{
        {"CVProductTypeToString", 1, 1,
         [](Utilities& self, std::span<const plat::ComValue> a) {
             return plat::ComValue(self.CVProductTypeToString(static_cast<CVProductType>(a[0].AsLong())));
         }},
        {"StringToCVProductType", 1, 1,
         [](Utilities& self, std::span<const plat::ComValue> a) {
             return plat::ComValue(static_cast<int32_t>(self.StringToCVProductType(a[0].AsString())));
         }},
    };
    return table.Invoke(*this, "Utilities", member, args);
}

} // namespace corvane
