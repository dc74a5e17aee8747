/*
 * Copies the client's connection, login and diagnostics records field by field into the library's
 * own types. User names and passwords land in zero-filled fixed-width fields, while the
 * diagnostics arrays are passed on as pointers and stay the caller's.
 */
#include "ClientRecords.h"

#include <cstring>

namespace ky {
namespace {
void CopyText(char (&out)[ClientRecords::kTextRoom], const char* text, size_t room)
{
    // Clearing the whole field first supplies the terminator of whatever is copied next.
    std::memset(out, 0, sizeof out);
    if (text == nullptr) return;
    // A room of 23 is used as it is and a room of 24 is cut to 23, so the last byte stays 0.
    std::memcpy(out, text, strnlen(text, room < sizeof out ? room : sizeof out - 1));
}
} // namespace

ky::CVCommMethod ClientRecords::CommMethod(const ::CVCommMethod& method, ky::CVAuthSettings& auth)
{
    ky::CVCommMethod copy;
    copy.settingType = method.settingType;
    copy.baud = method.baud;
    copy.utilityString = method.utilityString;
    copy.keepLinkOpen = method.keepLinkOpen;
    copy.comID = method.comID;
    copy.authentication = nullptr;
    if (method.authentication != nullptr) {
        auth = Auth(*method.authentication);
        // The returned copy points at the caller-supplied `auth`, which must therefore live as
        // long as the copy is used.
        copy.authentication = &auth;
    }
    return copy;
}

ky::CVAuthSettings ClientRecords::Auth(uint32_t settingType, const char* username, const char* password)
{
    ky::CVAuthSettings auth;
    auth.settingType = settingType;
    CopyText(auth.username, username, kTextRoom - 1);
    CopyText(auth.password, password, kTextRoom - 1);
    return auth;
}

ky::CVAuthSettings ClientRecords::Auth(const ::CVAuthSettings& auth)
{
    // The caller's fields need not be terminated: read at most their room.
    ky::CVAuthSettings copy;
    copy.settingType = auth.settingType;
    CopyText(copy.username, auth.username, sizeof auth.username);
    CopyText(copy.password, auth.password, sizeof auth.password);
    return copy;
}

bool ClientRecords::Diagnostics(const ::CVDiagnostics& in, ky::CVDiagnostics& out)
{
    if (in.count > 0 && (in.logPaths == nullptr || in.logTypes == nullptr || in.interceptionPoints == nullptr))
        return false;
    out.count = in.count;
    out.logPaths = in.logPaths;
    out.logTypes = in.logTypes;
    out.interceptionPoints = in.interceptionPoints;
    out.results = in.results;
    return true;
}

} // namespace ky
