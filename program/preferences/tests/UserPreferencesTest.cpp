/*
 * Checks how preferences are read from stored texts and turned back into texts, with an in-memory
 * map standing in for the store. The tests hand the map to FromTexts as a lookup by key and
 * compare the resulting fields. A key that is missing and a text that cannot be converted both
 * leave that one field at its default, without disturbing the others.
 */
#include "preferences/UserPreferences.h"

#include <gtest/gtest.h>

#include <map>

namespace tdl {
namespace {

UserPreferences FromMap(const std::map<std::string, std::string>& m) {
    return UserPreferences::FromTexts([&](const std::string& key) -> std::optional<std::string> {
        auto it = m.find(key);
        // A missing key is reported as nullopt, which keeps "not stored" apart from a stored text.
        if (it == m.end()) return std::nullopt;
        return it->second;
    });
}

TEST(UserPreferences, DefaultsWhenNothingStored) {
    const UserPreferences p = FromMap({});
    EXPECT_FALSE(p.autoConnect);
    EXPECT_FALSE(p.autoLoadFileOpen);
    EXPECT_EQ(p.lastKynetID, "0x0000");
    EXPECT_EQ(p.lastChannel, "0");
    EXPECT_EQ(p.baud, 9600);
    EXPECT_EQ(p.comPort, 1);
    EXPECT_TRUE(p.keepLinkOpen);
}

TEST(UserPreferences, TextsRoundTrip) {
    UserPreferences p;
    p.autoConnect = true;
    p.lastKynetID = "0x3A";
    p.lastChannel = "12";
    p.baud = 57600;
    p.comPort = 4;
    p.keepLinkOpen = false;
    std::map<std::string, std::string> m;
    for (const auto& [k, v] : p.ToTexts()) m[k] = v;
    // The map merges repeated keys, so seven entries mean seven distinct preference names.
    EXPECT_EQ(m.size(), 7u);
    EXPECT_EQ(m["AutoConnect"], "True");
    EXPECT_EQ(m["AutoLoadFileOpen"], "False");
    EXPECT_EQ(m["Baud"], "57600");
    EXPECT_EQ(m["COM_Port"], "4");
    EXPECT_EQ(m["KeepLinkOpen"], "False");
    EXPECT_EQ(FromMap(m), p);
}

TEST(UserPreferences, MalformedValuesFallBackToDefaults) {
    // 70000 is a readable number but is refused as a port, which gives 1.
    const UserPreferences p = FromMap({{"AutoConnect", "maybe"},
                                       {"AutoLoadFileOpen", "1"},
                                       {"Baud", "fast"},
                                       {"COM_Port", "70000"},
                                       {"KeepLinkOpen", ""}});
    EXPECT_FALSE(p.autoConnect);
    EXPECT_TRUE(p.autoLoadFileOpen); // a number converts as it always has
    EXPECT_EQ(p.baud, 9600);
    EXPECT_EQ(p.comPort, 1);
    EXPECT_TRUE(p.keepLinkOpen);
    EXPECT_EQ(FromMap({{"Baud", " 19200 "}, {"AutoConnect", "TRUE"}}).baud, 19200);
    EXPECT_TRUE(FromMap({{"AutoConnect", "TRUE"}}).autoConnect);
    // Trailing letters spoil the whole number: the result is 9600, not 12.
    EXPECT_EQ(FromMap({{"Baud", "12x"}}).baud, 9600);
}

} // namespace
} // namespace tdl
