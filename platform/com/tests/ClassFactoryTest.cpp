/*
 * Tests object creation by name, the registration table and the argument conversions. The creation
 * tests put rows into the process-wide table through ScopedClassRegistration, call
 * ClassFactory::CreateObject and compare the error or use the object; library rows point at a
 * plug-in built for these tests. The table tests write registration files into a temporary folder
 * and look up the outcome with Find. Because the table is shared by the whole process, each test
 * has to take its rows out again, by scope or by Unregister.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "com/ClassFactory.h"
#include "com/ClassRegistry.h"
#include "com/DispatchTable.h"
#include "com/ScopedClassRegistration.h"
#include "error/ProgramError.h"
#include "TestEcho.h"

namespace fs = std::filesystem;
using plat::ClassFactory;
using plat::ClassRegistration;
using plat::ClassRegistry;
using plat::ComValue;
using plat::ProgramError;
using plat::ScopedClassRegistration;

namespace {

// The same spelling is expected back in the error text of the missing entry, so the path must be
// passed on unaltered.
const std::string kPlugin = std::string(TINDREL_BIN_DIR) + "/libplat_com_testplugin.so";

// Returns the error that creating the class raises. If creation succeeds, the failure is recorded
// without ending the test, and the placeholder with number 0 makes the caller's comparison fail
// too. Exceptions of other types pass through to the test framework.
ProgramError CreationError(const std::string& className) {
    try {
        ClassFactory::CreateObject(className);
    } catch (const ProgramError& e) {
        return e;
    }
    ADD_FAILURE() << className << " was created";
    return ProgramError(0, "", "");
}

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/plat_com_XXXXXX";
        path_ = mkdtemp(pattern);
    }
    // Removes the folder together with the files a test has written into it.
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

} // namespace

// The cases are ordered by how far creation gets: no row, no file, a file that does not load, a
// library without the symbol, an entry that refuses the class, and a constructor that fails.
TEST(ClassFactory, CreationFailuresCarryTheirNumbers) {
    TempDir dir;
    const fs::path notALibrary = dir.path() / "libnot.so";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the library is loaded. The file has to exist, or the case would give 53 instead of 48.
    std::ofstream(notALibrary) << "plain text";
    // Only the path is formed; nothing is created there.
    const std::string missing = (dir.path() / "libmissing.so").string();

    struct Case {
        const char* what;
        std::optional<ClassRegistration> registration;
        // Serves both as the name registered and as the name requested, so "Test.Other" and
        // "Test.Broken" do reach the plug-in's entry.
        std::string className;
        int32_t number;
        // Left empty where the text holds the loader's own reason, which differs between systems;
        // it is then not compared.
        std::string description;
    };
    const Case cases[] = {
        {"not registered", std::nullopt, "Test.Echo", plat::kErrClassNotRegistered,
         "Class not registered: Test.Echo"},
        {"file missing", ClassRegistration::Library(missing, "PlatTestCreate"), "Test.Echo", 53,
         "File not found: " + missing},
        {"not a library", ClassRegistration::Library(notALibrary.string(), "PlatTestCreate"), "Test.Echo",
         plat::kErrLoadingLibrary, ""},
        {"entry missing", ClassRegistration::Library(kPlugin, "NoSuchEntry"), "Test.Echo", plat::kErrEntryNotFound,
         "Can't find DLL entry point NoSuchEntry in " + kPlugin},
        {"class refused", ClassRegistration::Library(kPlugin, "PlatTestCreate"), "Test.Other",
         plat::kErrClassNotAvailable, "Class not available: Test.Other"},
        {"construction failed", ClassRegistration::Library(kPlugin, "PlatTestCreate"), "Test.Broken",
         plat::kErrCreationFailed, "Unable to create Test.Broken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A nullopt registration removes the row for this pass. The previous row returns at the
        // end of each pass, so cases that share "Test.Echo" do not affect one another.
        ScopedClassRegistration scoped(c.className, c.registration);
        const ProgramError e = CreationError(c.className);
        EXPECT_EQ(e.Number(), c.number);
        EXPECT_EQ(e.Source(), "ClassFactory::CreateObject");
        if (!c.description.empty()) {
            EXPECT_EQ(e.Description(), c.description);
        }
    }
}

TEST(ClassFactory, InProcessCreatorErrorsReachTheCaller) {
    // The return type is spelled out because the body only throws; it would otherwise be deduced
    // as void and not convert to Creator.
    ScopedClassRegistration failing("Test.Failing", ClassRegistration::InProcess([]() -> plat::ComPtr {
        throw ProgramError(429, "Test", "Cannot create object");
    }));
    EXPECT_EQ(CreationError("Test.Failing").Number(), 429);

    // A creator that returns a null pointer without raising must still surface as an error, so
    // callers do not receive a null object.
    ScopedClassRegistration empty("Test.Null", ClassRegistration::InProcess([] { return plat::ComPtr(); }));
    EXPECT_EQ(CreationError("Test.Null").Number(), plat::kErrCreationFailed);
}

TEST(ClassFactory, LibraryClassWorksEarlyAndLateBound) {
    // A relative file is looked up beside the running program (the tests
    // and the plug-in are both built into the same folder).
    for (const std::string& library : {kPlugin, std::string("libplat_com_testplugin.so")}) {
        // Declared before the object, so the object is released first and the row is restored
        // afterwards.
        ScopedClassRegistration scoped("Test.Echo", ClassRegistration::Library(library, "PlatTestCreate"));
        const plat::ComPtr object = ClassFactory::CreateObject("TEST.ECHO"); // names ignore case
        ASSERT_TRUE(object);

        // A text and a 16-bit value are added: "1" and 41 give 42 only if the member converts
        // both. The lower-case "add" also shows that member names ignore case.
        const ComValue args[] = {ComValue("1"), ComValue(int16_t{41})};
        EXPECT_EQ(object->Invoke("add", args).AsLong(), 42);
        const ComValue hello[] = {ComValue("hello")};
        EXPECT_EQ(object->Invoke("Echo", hello).AsString(), "hello");

        // Errors raised inside the library are caught here as they are.
        try {
            object->Invoke("Nothing", {});
            ADD_FAILURE() << "no error";
        } catch (const ProgramError& e) {
            EXPECT_EQ(e.Number(), plat::kErrNoSuchMember);
            EXPECT_EQ(e.Source(), "Echo::Nothing");
        }
        EXPECT_THROW(object->Invoke("Echo", {}), ProgramError);
        // "x" is not a number while "2" is, so the mismatch can only come from converting the
        // first argument.
        const ComValue bad[] = {ComValue("x"), ComValue("2")};
        try {
            object->Invoke("Add", bad);
            ADD_FAILURE() << "no error";
        } catch (const ProgramError& e) {
            EXPECT_EQ(e.Number(), plat::kErrTypeMismatch);
        }

        // The interface cast works on run-time type information, which the test program and the
        // separately loaded library must agree on.
        auto echo = plat::ComCast<plat_test::ITestEcho>(object);
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->Echo("x"), "x");
    }
}

TEST(ClassRegistry, ScopedRegistrationRestoresThePreviousRow) {
    ClassRegistry::Instance().Register("Test.Kept", ClassRegistration::Library("a.so", "A"));
    {
        ScopedClassRegistration removed("Test.Kept", std::nullopt);
        EXPECT_FALSE(ClassRegistry::Instance().Find("Test.Kept"));
    }
    // Looked up in another case than it was registered, so this checks the folded key as well as
    // the restored row.
    ASSERT_TRUE(ClassRegistry::Instance().Find("test.kept"));
    EXPECT_EQ(ClassRegistry::Instance().Find("Test.Kept")->library, "a.so");
    ClassRegistry::Instance().Unregister("Test.Kept");
}

TEST(ClassRegistry, RegistrationFile) {
    TempDir dir;
    const fs::path file = dir.path() / "classes";
    // Covers a comment, a blank line, a path containing a blank with a CRLF ending, and a removal.
    std::ofstream(file) << "# test classes\n"
                           "\n"
                           "Test.A  /opt/my libs/liba.so  EntryA\r\n"
                           "Test.B -\n";
    // Registered beforehand so that the "-" line has a row to remove; otherwise the check on
    // Test.B below would pass without it.
    ClassRegistry::Instance().Register("Test.B", ClassRegistration::Library("b.so", "B"));
    setenv("TINDREL_COM_REGISTRY", file.c_str(), 1);
    ClassRegistry::Instance().ApplyEnvironment();
    // Cleared at once so that later code in this process does not pick up a file that is deleted
    // with the folder.
    unsetenv("TINDREL_COM_REGISTRY");

    const auto a = ClassRegistry::Instance().Find("Test.A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->library, "/opt/my libs/liba.so");
    EXPECT_EQ(a->entry, "EntryA");
    EXPECT_FALSE(ClassRegistry::Instance().Find("Test.B"));

    // A bad line applies nothing of its file.
    std::ofstream(file) << "Test.C c.so EntryC\nTest.A alone\n";
    try {
        ClassRegistry::Instance().ApplyFile(file.string());
        ADD_FAILURE() << "no error";
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.Number(), plat::kErrInvalidCall);
        EXPECT_NE(e.Description().find("line 2"), std::string::npos);
    }
    EXPECT_FALSE(ClassRegistry::Instance().Find("Test.C"));
    // Test.A still has the row from the first file, which shows that the failed file changed
    // neither new nor existing classes.
    EXPECT_EQ(ClassRegistry::Instance().Find("Test.A")->library, "/opt/my libs/liba.so");

    try {
        ClassRegistry::Instance().ApplyFile((dir.path() / "none").string());
        ADD_FAILURE() << "no error";
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.Number(), plat::kErrFileNotFound);
    }
    // Test.A is the only row left to clean up: the first file removed Test.B, and Test.C was not
    // applied.
    ClassRegistry::Instance().Unregister("Test.A");
}

TEST(ComValue, ConversionsOfLateBoundArguments) {
    EXPECT_EQ(ComValue("11").AsInteger(), 11);
    EXPECT_EQ(ComValue(" -3 ").AsInteger(), -3);
    EXPECT_EQ(ComValue("2.5").AsInteger(), 2); // half to even
    EXPECT_EQ(ComValue("3.5").AsInteger(), 4);
    EXPECT_EQ(ComValue(true).AsInteger(), -1);
    EXPECT_EQ(ComValue().AsInteger(), 0);
    EXPECT_EQ(ComValue(int32_t{70000}).AsLong(), 70000);
    EXPECT_EQ(ComValue(int16_t{7}).AsString(), "7");
    EXPECT_EQ(ComValue(false).AsString(), "False");
    EXPECT_TRUE(ComValue("True").AsBoolean());
    EXPECT_FALSE(ComValue("0").AsBoolean());

    // The first four fail as text: no digits, nothing at all, and two forms that strtod alone
    // would accept but the character check stops at "x" and "n". The others are proper numbers
    // outside the 16-bit range of -32768 to 32767, with -32769 just one below it.
    const struct {
        ComValue value;
        int32_t number;
    } refused[] = {
        {ComValue("abc"), plat::kErrTypeMismatch}, {ComValue(""), plat::kErrTypeMismatch},
        {ComValue("0x10"), plat::kErrTypeMismatch}, {ComValue("nan"), plat::kErrTypeMismatch},
        {ComValue("40000"), plat::kErrOverflow},    {ComValue(int32_t{-32769}), plat::kErrOverflow},
        {ComValue(1e300), plat::kErrOverflow},
    };
    for (const auto& r : refused) {
        try {
            // The result is dropped because only the raised error matters; reaching the next line
            // means the value was accepted.
            r.value.AsInteger();
            ADD_FAILURE() << r.value.AsString() << " converted";
        } catch (const ProgramError& e) {
            EXPECT_EQ(e.Number(), r.number) << r.value.AsString();
        }
    }
}
