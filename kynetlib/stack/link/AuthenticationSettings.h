#pragma once
// The credentials of an authenticated TCP link. Same layout as the client's
// CVAuthSettings record, from which the zone code copies it. A plain value,
// copied, never shared by reference across threads.
#include <cstdint>

namespace ky {

class AuthenticationSettings {
public:
    static constexpr uint32_t kPlainText = 0;
    static constexpr uint32_t kNone = 1;
    static constexpr uint32_t kTextSize = 24; // at most 23 characters and a NUL

    AuthenticationSettings(); // type kNone, both texts empty
    AuthenticationSettings(uint32_t type, const char* userName, const char* password);

    bool operator==(const AuthenticationSettings& other) const;
    bool operator!=(const AuthenticationSettings& other) const { return !(*this == other); }

    uint32_t GetType() const { return type_; }
    const char* GetUserName() const { return userName_; }
    const char* GetPassword() const { return password_; }
    // Longer texts are cut to their first 23 characters; null empties.
    void SetUserName(const char* text);
    void SetPassword(const char* text);

private:
    uint32_t type_;
    char userName_[kTextSize];
    char password_[kTextSize];
};

static_assert(sizeof(AuthenticationSettings) == 4 + 24 + 24, "same layout as CVAuthSettings");

} // namespace ky
