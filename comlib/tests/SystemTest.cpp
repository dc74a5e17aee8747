/*
 * Checks how System reports its version, compares it with a version asked for, and answers the
 * same questions through late-bound calls. The library file is chosen per test: the real one, a
 * missing one, or fakes that lack the export or answer with an error. The version text joins the
 * library's version and System's own, and only the first half depends on the library.
 */
#include <gtest/gtest.h>

#include <memory>

#include "error/ProgramError.h"
#include "system/System.h"

using corvane::KynetExports;
using corvane::System;

namespace {

std::shared_ptr<KynetExports> Library(const std::string& file) {
    return std::make_shared<KynetExports>(std::string(TINDREL_BIN_DIR) + "/" + file);
}

// The code as an unsigned number in a double, the form lastError returns.
constexpr double kSuccessCode = 4278190080.0; // 0xFF000000

} // namespace

TEST(System, VersionFromTheProtocolLibrary) {
    System beside; // finds libKynetLib_Tdl.so.1 in its own folder
    EXPECT_EQ(beside.Version(), "1.5.19-1.1.11");
    System named(Library("libKynetLib_Tdl.so"));
    EXPECT_EQ(named.Version(), "1.5.19-1.1.11");
    EXPECT_EQ(named.lastError(), kSuccessCode);
}

// Whatever keeps the library from answering, the first half of the text becomes "Unknown". Only a
// library that was reached and refused changes the last error; a missing file or export leaves the
// success code.
TEST(System, VersionWhenTheLibraryCannotBeAsked) {
    const struct {
        const char* file;
        double lastError;
    } cases[] = {
        {"no_such_library.so", kSuccessCode},                 // file missing
        {"libfake_kynet_noexport.so", kSuccessCode},          // export missing
        {"libfake_kynet_failing.so", 4278321158.0},           // answers 0xFF020006
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        System system(Library(c.file));
        EXPECT_EQ(system.Version(), "Unknown-1.1.11");
        EXPECT_EQ(system.lastError(), c.lastError);
        EXPECT_EQ(system.Version(), "Unknown-1.1.11"); // and again, no stale binding
    }
}

// The comparison uses System's own version, 1.1.11. The first part that differs decides: 1.0.12 is
// accepted because 0 is below 1, although 12 is above 11.
TEST(System, MinimumVersion) {
    System system(Library("no_such_library.so")); // needs no library
    const struct {
        int16_t major, minor, patch;
        bool accepted;
    } cases[] = {
        {1, 1, 11, true},  {1, 0, 0, true},   {1, 1, 0, true},   {1, 0, 11, true},
        {1, 1, 12, false}, {1, 2, 0, false},  {2, 0, 0, false},  {0, 9, 9, true},
        {1, 0, 12, true}, {0, 9, 99, true}, {1, -1, -1, true}, // major, then minor, then patch
    };
    for (const auto& c : cases) {
        EXPECT_EQ(system.MinimumVersion(c.major, c.minor, c.patch), c.accepted)
            << c.major << "." << c.minor << "." << c.patch;
    }
}

TEST(System, LateBoundMembers) {
    System system(Library("libKynetLib_Tdl.so"));
    EXPECT_EQ(system.Invoke("version", {}).AsString(), "1.5.19-1.1.11");
    // The arguments are passed as text and converted to numbers before the comparison.
    const plat::ComValue asked[] = {plat::ComValue("1"), plat::ComValue("1"), plat::ComValue("11")};
    EXPECT_TRUE(system.Invoke("MinimumVersion", asked).AsBoolean());
    const plat::ComValue newer[] = {plat::ComValue("1"), plat::ComValue("1"), plat::ComValue("12")};
    EXPECT_FALSE(system.Invoke("MinimumVersion", newer).AsBoolean());
    EXPECT_EQ(system.Invoke("lastError", {}).AsDouble(), kSuccessCode);

    const plat::ComValue notANumber[] = {plat::ComValue("one"), plat::ComValue("1"), plat::ComValue("11")};
    try {
        system.Invoke("MinimumVersion", notANumber);
        ADD_FAILURE() << "no error";
    } catch (const plat::ProgramError& e) {
        // 13 is Visual Basic's number for a type mismatch: "one" cannot be converted to a number.
        EXPECT_EQ(e.Number(), 13);
    }
}
