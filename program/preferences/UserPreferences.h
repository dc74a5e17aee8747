#pragma once
// The operator's preferences, kept per user in the section "UserPreferences"
// with every value as text. The advanced view reads them at load and writes
// them at unload; the wizards and the serial link read the same keys.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tdl {

class UserPreferences {
public:
    static constexpr const char* kSection = "UserPreferences";
    static constexpr const char* kAutoConnect = "AutoConnect";
    static constexpr const char* kAutoLoadFileOpen = "AutoLoadFileOpen";
    static constexpr const char* kLastKynetID = "LastKynetID";
    static constexpr const char* kLastChannel = "LastChannel";
    static constexpr const char* kBaud = "Baud";
    static constexpr const char* kComPort = "COM_Port";
    static constexpr const char* kKeepLinkOpen = "KeepLinkOpen";
    // Kept in the same section by the data-file dialogs (PreferenceStore).
    static constexpr const char* kLastFolder = "LastFolder";

    bool autoConnect = false;
    bool autoLoadFileOpen = false;
    std::string lastKynetID = "0x0000";
    std::string lastChannel = "0";
    int32_t baud = 9600;
    int16_t comPort = 1;
    bool keepLinkOpen = true;

    // Reads the seven keys through a look-up that answers the stored text or
    // nothing. A missing or malformed value keeps its default, so a damaged
    // settings file never stops the program.
    using Lookup = std::function<std::optional<std::string>(const std::string& key)>;
    static UserPreferences FromTexts(const Lookup& lookup);

    // The seven keys with their stored texts, in the order they are written.
    std::vector<std::pair<std::string, std::string>> ToTexts() const;

    // Text forms: "True"/"False" and decimal numbers.
    static std::string BoolText(bool value);
    static std::optional<bool> ParseBool(const std::string& text);
    static std::optional<int64_t> ParseInteger(const std::string& text, int64_t minimum, int64_t maximum);

    bool operator==(const UserPreferences&) const = default;
};

} // namespace tdl
