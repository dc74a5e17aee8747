/*
 * Converts the preferences to and from text, without touching storage. FromTexts starts from the
 * defaults and asks the look-up for one key at a time, replacing a field only when its text
 * parses; ToTexts writes forms that the same parsers accept, so saved values read back equal.
 */
#include "UserPreferences.h"

#include "text/TextCase.h"

#include <charconv>
#include <limits>

namespace tdl {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string UserPreferences::BoolText(bool value) { return value ? "True" : "False"; }

std::optional<bool> UserPreferences::ParseBool(const std::string& text) {
    const std::string t = plat::Lower(Trimmed(text));
    if (t == "true") return true;
    // "0" gives false and "-2" true, while "3000000000" lies outside 32 bits and gives nothing, so
    // the caller keeps its default.
    if (t == "false") return false;
    // Numbers convert as they always have: zero is False, anything else True.
    if (auto n = ParseInteger(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
        return *n != 0;
    return std::nullopt;
}

std::optional<int64_t> UserPreferences::ParseInteger(const std::string& text, int64_t minimum, int64_t maximum) {
    const std::string t = Trimmed(text);
    if (t.empty()) return std::nullopt;
    int64_t value = 0;
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    // from_chars takes a minus sign but no plus, so a leading plus is skipped here.
    if (*begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be a number: "12x" stops at the x and is refused, as is a value too
    // large for 64 bits.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    if (value < minimum || value > maximum) return std::nullopt;
    return value;
}

UserPreferences UserPreferences::FromTexts(const Lookup& lookup) {
    UserPreferences p;
    // Calling an empty std::function would throw; without a look-up every field keeps its default.
    auto text = [&](const char* key) { return lookup ? lookup(key) : std::nullopt; };
    if (auto t = text(kAutoConnect))
        if (auto v = ParseBool(*t)) p.autoConnect = *v;
    if (auto t = text(kAutoLoadFileOpen))
        if (auto v = ParseBool(*t)) p.autoLoadFileOpen = *v;
    // The two text fields are taken unchecked and untrimmed, so even a stored empty text replaces
    // the default.
    if (auto t = text(kLastKynetID)) p.lastKynetID = *t;
    if (auto t = text(kLastChannel)) p.lastChannel = *t;
    if (auto t = text(kBaud))
        if (auto v = ParseInteger(*t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
            p.baud = static_cast<int32_t>(*v);
    // The range check comes before the narrowing cast: "40000" exceeds 32767 and leaves port 1
    // instead of wrapping to a negative number.
    if (auto t = text(kComPort))
        if (auto v = ParseInteger(*t, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()))
            p.comPort = static_cast<int16_t>(*v);
    if (auto t = text(kKeepLinkOpen))
        if (auto v = ParseBool(*t)) p.keepLinkOpen = *v;
    return p;
}

std::vector<std::pair<std::string, std::string>> UserPreferences::ToTexts() const {
    return {
        {kAutoConnect, BoolText(autoConnect)},
        {kAutoLoadFileOpen, BoolText(autoLoadFileOpen)},
        {kLastKynetID, lastKynetID},
        {kLastChannel, lastChannel},
        {kBaud, std::to_string(baud)},
        {kComPort, std::to_string(comPort)},
        {kKeepLinkOpen, BoolText(keepLinkOpen)},
    };
}

} // namespace tdl
