/*
 * Keeps a link's credentials in two fixed text fields, which the constructor and the setters fill
 * through one cutting copy so that both always end in a NUL.
 */
#include "AuthenticationSettings.h"

#include <cstring>

namespace ky {

namespace {

// At most 23 characters are copied over a cleared field, so a 30-character text keeps its first
// 23. The text must not point into the field itself, which is cleared before the text is read.
void CopyCut(char (&field)[AuthenticationSettings::kTextSize], const char* text)
{
    std::memset(field, 0, sizeof field);
    if (text != nullptr)
        std::memcpy(field, text, ::strnlen(text, sizeof field - 1));
}

} // namespace

AuthenticationSettings::AuthenticationSettings() : type_(kNone), userName_ {}, password_ {} {}

AuthenticationSettings::AuthenticationSettings(uint32_t type, const char* userName, const char* password)
    : type_(type), userName_ {}, password_ {}
{
    CopyCut(userName_, userName);
    CopyCut(password_, password);
}

bool AuthenticationSettings::operator==(const AuthenticationSettings& other) const
{
    return type_ == other.type_ && std::strncmp(userName_, other.userName_, kTextSize) == 0
        && std::strncmp(password_, other.password_, kTextSize) == 0;
}

void AuthenticationSettings::SetUserName(const char* text)
{
    CopyCut(userName_, text);
}

void AuthenticationSettings::SetPassword(const char* text)
{
    CopyCut(password_, text);
}

} // namespace ky
