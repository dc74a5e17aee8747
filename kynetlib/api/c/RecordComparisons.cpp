// Equality and inequality of the C interface's records, exported for
// clients that compare them (the library compares its own settings
// records). The first difference ends a comparison.
#include "KynetLib.h"

#include <cstring>

namespace {

// Texts by content when both are set, else the pointers must be equal.
bool SameText(const char* a, const char* b)
{
    if (a != nullptr && b != nullptr) return std::strcmp(a, b) == 0;
    return a == b;
}

// Fixed text fields, which a caller need not terminate.
template <size_t N>
bool SameField(const char (&a)[N], const char (&b)[N])
{
    return std::strncmp(a, b, N) == 0;
}

// Records by their equality when both are set, else both must be null.
template <typename T>
bool SameRecord(const T* a, const T* b)
{
    if (a != nullptr && b != nullptr) return *a == *b;
    return a == b;
}

} // namespace

bool operator==(const CVAuthSettings& a, const CVAuthSettings& b)
{
    return a.settingType == b.settingType && SameField(a.password, b.password) && SameField(a.username, b.username);
}

bool operator!=(const CVAuthSettings& a, const CVAuthSettings& b) { return !(a == b); }

bool operator==(const CVCommMethod& a, const CVCommMethod& b)
{
    return a.baud == b.baud && a.settingType == b.settingType && a.comID == b.comID &&
           a.keepLinkOpen == b.keepLinkOpen && SameText(a.utilityString, b.utilityString) &&
           SameRecord(a.authentication, b.authentication);
}

bool operator!=(const CVCommMethod& a, const CVCommMethod& b) { return !(a == b); }

bool operator==(const LSMDescriptor& a, const LSMDescriptor& b)
{
    return a.alwaysDiscover == b.alwaysDiscover && SameText(a.lsmFilepath, b.lsmFilepath);
}

bool operator!=(const LSMDescriptor& a, const LSMDescriptor& b) { return !(a == b); }

bool operator==(const CVDiagnostics& a, const CVDiagnostics& b)
{
    if (a.count != b.count) return false;
    if (a.count == 0) return true;
    const bool complete = a.logPaths != nullptr && a.logTypes != nullptr && a.interceptionPoints != nullptr &&
                          b.logPaths != nullptr && b.logTypes != nullptr && b.interceptionPoints != nullptr;
    if (!complete) return false;
    for (uint8_t i = 0; i < a.count; ++i) {
        if (!SameText(a.logPaths[i], b.logPaths[i]) || a.logTypes[i] != b.logTypes[i] ||
            a.interceptionPoints[i] != b.interceptionPoints[i])
            return false;
    }
    return true;
}

bool operator!=(const CVDiagnostics& a, const CVDiagnostics& b) { return !(a == b); }

bool operator==(const CVZoneInfo& a, const CVZoneInfo& b)
{
    return SameRecord(a.commMethod, b.commMethod) && SameRecord(a.lsm, b.lsm) &&
           SameRecord(a.diagnostics, b.diagnostics);
}

bool operator!=(const CVZoneInfo& a, const CVZoneInfo& b) { return !(a == b); }
