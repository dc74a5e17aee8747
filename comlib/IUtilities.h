#pragma once
// Interface of the class Utilities (product type to text and back), for
// clients that reach it early bound: ComCast<corvane::IUtilities>(object).
#include <string>

#include "CorvaneTypes.h"

namespace corvane {

class __attribute__((visibility("default"))) IUtilities {
public:
    virtual ~IUtilities() = default;
    // "CVProductType_" + the row name; "unrecognized CVProductType" outside 0 to 24.
    virtual std::string CVProductTypeToString(CVProductType t) = 0;
    // The inverse (exact, case-sensitive); any other text gives CVProductType_Class_All.
    virtual CVProductType StringToCVProductType(const std::string& str) = 0;
};

} // namespace corvane
