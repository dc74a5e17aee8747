#pragma once
// The class Utilities: product types to their text form and back. Never
// fails; late-bound callers reach the same two members by name.
#include "IUtilities.h"
#include "com/ComObject.h"

namespace corvane {

class Utilities : public plat::ComObject, public IUtilities {
public:
    std::string CVProductTypeToString(CVProductType t) override;
    CVProductType StringToCVProductType(const std::string& str) override;

    plat::ComValue Invoke(std::string_view member, std::span<const plat::ComValue> args) override;
};

} // namespace corvane
