// The classes as clients reach them: through the class factory, from
// libCorvaneSystem.so, with the protocol library beside it or missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "CorvaneRegistration.h"
#include "IUtilities.h"
#include "com/ClassFactory.h"
#include "com/ScopedClassRegistration.h"
#include "error/ProgramError.h"

namespace fs = std::filesystem;
using plat::ClassFactory;
using plat::ComValue;

namespace {

// Registers the classes before each test and removes both names afterwards, because the registry
// is a single process-wide instance and entries would otherwise carry over into later tests.
class CorvaneClasses : public ::testing::Test {
protected:
    void SetUp() override { corvane::RegisterCorvaneClasses(); }
    void TearDown() override {
        plat::ClassRegistry::Instance().Unregister(corvane::kSystemClassName);
        plat::ClassRegistry::Instance().Unregister(corvane::kUtilitiesClassName);
    }
};

// Turns a failed creation into its error number so that tests can compare it; 0 means the object
// was created. Exceptions other than ProgramError pass through and fail the test.
int32_t CreationErrorNumber(const std::string& className) {
    try {
        ClassFactory::CreateObject(className);
    } catch (const plat::ProgramError& e) {
        return e.Number();
    }
    return 0;
}

} // namespace

TEST_F(CorvaneClasses, SystemVersionThroughTheFactory) {
    const plat::ComPtr system = ClassFactory::CreateObject("Corvane.System");
    EXPECT_EQ(system->Invoke("Version", {}).AsString(), "1.5.19-1.1.11");
    const ComValue asked[] = {ComValue("1"), ComValue("1"), ComValue("11")};
    EXPECT_TRUE(system->Invoke("MinimumVersion", asked).AsBoolean());
    // The comparison is with the part after the hyphen, 1.1.11. Asking for 1.1.11 itself succeeds,
    // while 1.2.0 is refused although the protocol library's 1.5.19 would satisfy it.
    const ComValue newer[] = {ComValue("1"), ComValue("2"), ComValue("0")};
    EXPECT_FALSE(system->Invoke("MinimumVersion", newer).AsBoolean());
    // An error raised inside the library reaches the caller as it is.
    EXPECT_THROW(system->Invoke("NoSuchMember", {}), plat::ProgramError);
}

TEST_F(CorvaneClasses, UtilitiesEarlyBoundThroughTheFactory) {
    const auto utilities = plat::ComCast<corvane::IUtilities>(ClassFactory::CreateObject("Corvane.Utilities"));
    // Stops the test here if the cast gives no interface, since the next lines dereference it.
    ASSERT_TRUE(utilities);
    EXPECT_EQ(utilities->CVProductTypeToString(corvane::CVProductType_Class_Enclosure), "CVProductType_Class_Enclosure");
    EXPECT_EQ(utilities->StringToCVProductType("cvproducttype_sorvik"), corvane::CVProductType_Class_All);
}

TEST_F(CorvaneClasses, VersionIsUnknownWithoutTheProtocolLibrary) {
    // The library copied alone into another folder looks for the protocol
    // library in that folder and does not find it.
    // Made in the build tree: a temporary folder may forbid loading code.
    std::string pattern = (fs::path(TINDREL_BIN_DIR).parent_path() / "corvane_alone_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and pattern holds the
    // real folder name only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    fs::copy_file(fs::path(TINDREL_BIN_DIR) / corvane::kLibraryFileName, folder / corvane::kLibraryFileName);
    {
        // The object and this registration both end with the inner block, before the folder
        // holding the library is deleted.
        plat::ScopedClassRegistration alone(
            "Corvane.System",
            plat::ClassRegistration::Library((folder / corvane::kLibraryFileName).string(), corvane::kCreateEntryName));
        const plat::ComPtr system = ClassFactory::CreateObject("Corvane.System");
        EXPECT_EQ(system->Invoke("Version", {}).AsString(), "Unknown-1.1.11");
        const ComValue asked[] = {ComValue("1"), ComValue("1"), ComValue("11")};
        // An unknown protocol version does not affect this check, which needs only the library's
        // own version.
        EXPECT_TRUE(system->Invoke("MinimumVersion", asked).AsBoolean());
    }
    fs::remove_all(folder);
}

TEST_F(CorvaneClasses, CreationFailures) {
    {
        // The three cases fail at successive stages: no registration for the name, a registered
        // path with no file, and a library that is present but does not provide the class.
        plat::ScopedClassRegistration unregistered("Corvane.Utilities", std::nullopt);
        EXPECT_EQ(CreationErrorNumber("Corvane.Utilities"), plat::kErrClassNotRegistered);
    }
    {
        plat::ScopedClassRegistration missing(
            "Corvane.System", plat::ClassRegistration::Library("/nonexistent/libCorvaneSystem.so",
                                                               corvane::kCreateEntryName));
        EXPECT_EQ(CreationErrorNumber("Corvane.System"), plat::kErrFileNotFound);
    }
    plat::ClassRegistry::Instance().Register(
        "Corvane.Nothing", plat::ClassRegistration::Library(corvane::kLibraryFileName, corvane::kCreateEntryName));
    EXPECT_EQ(CreationErrorNumber("Corvane.Nothing"), plat::kErrClassNotAvailable);
    // TearDown removes only the two regular class names, so this extra one has to be removed here.
    plat::ClassRegistry::Instance().Unregister("Corvane.Nothing");
}

TEST(CorvaneSystemLibrary, ExportsOnlyItsCreateAndDetachEntries) {
    const std::string command =
        "nm -D --defined-only '" + (fs::path(TINDREL_BIN_DIR) / corvane::kLibraryFileName).string() + "'";
    // The deleter closes the pipe on every way out of the test, including a failed assertion.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> names;
    char row[4096];
    while (std::fgets(row, sizeof row, pipe.get()) != nullptr) {
        std::istringstream fields(row);
        std::string address, type, name;
        fields >> address >> type >> name;
        // These names can be added by the toolchain and are not part of the library's own
        // interface.
        if (name != "_init" && name != "_fini" && name != "_edata" && name != "_end" && name != "__bss_start") {
            names.insert(name);
        }
    }
    // Comparing whole sets catches a missing entry as well as an extra one. If nm prints nothing,
    // the set is empty and the test fails.
    EXPECT_EQ(names, (std::set<std::string>{corvane::kCreateEntryName, "DllMain"}));
}
