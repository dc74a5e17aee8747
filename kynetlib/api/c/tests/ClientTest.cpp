// The C interface from outside: this program does not link the library. It
// loads it with dlopen, resolves every export by name and drives it as a
// client would, against the simulated node program (kynet_simnode) on a
// pseudo-terminal mapped as a COM port and over UDP. Every caller buffer
// has guard bytes on both sides.
//
// The process moves into a network namespace of its own before main (the
// library's UDP side is port 5000); the node program, started later,
// shares it. The tests share one loaded library and run in file order: the
// first one needs a library that has opened no zone yet.
#include "ClientTestSupport.h"
#include "GuardedBuffer.h"
#include "PrivateNetwork.h"
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using client::ClientLibrary;
using client::Lib;
using client::GuardedBuffer;
using ky::simnode::SimNodeProcess;

// The notification records as the public header lays them out.
static_assert(offsetof(CVAsyncUpdate, updateType) == 12 && offsetof(CVAsyncUpdate, inputs) == 26);
// The callbacks further down read these records straight from the library's memory, so both sides
// must agree on every offset. A change of packing would not fail to link; it would shift the
// fields silently, which is why it is caught while compiling. The last field, at 798, fills the
// two bytes that are left of 800.
static_assert(offsetof(CVAsyncUpdate, presetCount) == 798 && sizeof(CVAsyncUpdate) == 800);
// The header and data pointers take the first 16 bytes when a pointer has 8, and the data type
// follows them. A build with another pointer size stops here instead of reading the type from the
// wrong place.
static_assert(offsetof(CVAsyncData, dataType) == 16 && sizeof(CVAsyncData) == 24);
namespace fs = std::filesystem;

namespace {

// Being a variable at namespace scope is what makes the move happen before main, and so before a
// test loads the library or starts a node, which then inherits the namespace. Making it a local or
// a lazily called function would change that order. The value itself only decides whether the UDP
// test is skipped.
const bool kPrivateNetwork = plat::testing::PrivateNetwork::Get().entered;

// The codes are written out as numbers, so a changed value in the library shows up as a failure
// here. Success is not zero: a handle or count left at 0 and a good return code are never the same
// number, and a plain truth test of a result says nothing.
constexpr uint32_t kSuccess = 0xFF000000;
constexpr uint32_t kUnknownError = 0xFF020000;
constexpr uint32_t kBadValue = 0xFF020002;
constexpr uint32_t kSystemError = 0xFF020003;
constexpr uint32_t kOverflow = 0xFF020006;
constexpr uint32_t kUnderflow = 0xFF020007;
constexpr uint32_t kTimeout = 0xFF028002;
constexpr uint32_t kPacketOverflow = 0xFF028003;
constexpr uint32_t kInvalidNode = 0xFD060001;
// The two codes for a handle that names no zone differ by function: requests answer with this one,
// while opening and destroying answer with kUnknownZone. Several tests use the difference to tell
// which check ran first.
constexpr uint32_t kCommFailure = 0xFD0D0001;
constexpr uint32_t kUnsupported = 0xFD0D0005;
constexpr uint32_t kUnknownZone = 0xFD0D0009;
constexpr uint32_t kUnknownLog = 0xFD0D000E;
constexpr uint32_t kBadLogParameter = 0xFD0D000F;

// This must stay the same number as the address given to the node program on its command line,
// which reads "123456" as hexadecimal. The journal prints it as 0x00123456.
constexpr uint32_t kNode = 0x00123456;
constexpr uint8_t kComPort = 47;
// Opening this file gives a zone without a link to a node: its model can be queried, while live
// requests are refused. It holds two matrices, a number the handle tests rely on. The string has
// static lifetime, so the pointer placed in a method record stays valid for the whole run.
const std::string kVorm = std::string(TINDREL_TESTDATA_DIR) + "/zones/small_system.vorm";

fs::path TempDir()
{
    // The static local makes one folder for the whole process, created on first use. The tests
    // share it, so a file or folder name must be used by one test only, or be numbered as the
    // serial journals are.
    static const fs::path dir = client::FreshScratchDir("kynet_client");
    return dir;
}

// A node program on a pseudo-terminal, mapped as COM<kComPort>.
struct SerialNode {
    // This member must be declared before the process, because members are initialised in that
    // order and the process takes the journal's path as an argument. The counter gives each node a
    // journal of its own, so line counts in one test start from nothing and are not mixed with
    // those of an earlier node.
    std::string journal = (TempDir() / ("serial_" + std::to_string(++counter) + ".jsonl")).string();
    SimNodeProcess process{KYNET_SIMNODE_PROGRAM, {"--serial", "--address", "123456", "--log", journal}};
    static inline int counter = 0;

    // The variable can be set only once the process runs, since the name of its pseudo-terminal
    // comes from Where(). The last argument allows overwriting: each new node takes over the
    // mapping of the same COM port from the one before it. A zone must therefore be opened after
    // its SerialNode was built.
    SerialNode() { ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), process.Where().c_str(), 1); }
    // A crash or a sanitizer's report in the node fails the test.
    ~SerialNode() { EXPECT_EQ(process.Stop(), 0) << "how the simulated node ended"; }
    SerialNode(const SerialNode&) = delete;
    SerialNode& operator=(const SerialNode&) = delete;

    // By default the link stays open from call to call. A test passes 0 to have it closed between
    // calls, or 0xFF to check that the caller's value is left alone.
    CVCommMethod Method(uint8_t keepLinkOpen = 1) const
    {
        CVCommMethod m = client::SerialMethod(kComPort);
        m.keepLinkOpen = keepLinkOpen;
        return m;
    }
    // The journal is read from disk again at each call, so the result is a snapshot that does not
    // grow. Tests that measure what one request sent take a count before and another after, and
    // compare the two.
    std::vector<std::string> Lines() const { return SimNodeProcess::ReadLines(journal); }
};

// The method comes by value so that a temporary can be passed and its copy has an address for the
// call. The check is an EXPECT because ASSERT cannot be used in a function that returns a value:
// after a failed opening the caller goes on with handle 0, and its later calls fail too.
uint32_t OpenZone(CVCommMethod method)
{
    uint32_t handle = 0;
    EXPECT_EQ(Lib().CVInitZone(&method, nullptr, nullptr, &handle), kSuccess);
    return handle;
}

uint32_t OpenFileZone()
{
    // Everything but the path stays zero. Setting type 0 with a path in the utility string is what
    // opens a zone from a configuration file; no port or address is involved.
    CVCommMethod m{};
    m.utilityString = kVorm.c_str();
    return OpenZone(m);
}

// Lines are counted, not occurrences: a line that holds the text twice adds one. Since the journal
// has one line for each logged record, the result can be compared with a number of requests.
size_t Count(const std::vector<std::string>& lines, const std::string& part)
{
    size_t n = 0;
    for (const auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
}

// "Mmm dd yyyy": three-letter month, day padded with a blank, year.
bool IsBuildDate(const char* text)
{
    // The position in this string tells whether three letters are a month: "Mar" is found at 6, a
    // multiple of 3, while "anF" is found at 1 and is refused. The "not found" value of find is
    // itself a multiple of 3, so the separate comparison with npos is needed.
    static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const std::string t(text);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length is tested first, and the rest of the condition is skipped when it fails, so no
    // index past the end is read for a short text. The tens place of the day may be a blank or 1
    // to 3: " 5" passes and "05" does not.
    return t.size() == 11 && months.find(t.substr(0, 3)) % 3 == 0 && months.find(t.substr(0, 3)) != std::string::npos &&
           t[3] == ' ' && (t[4] == ' ' || (t[4] >= '1' && t[4] <= '3')) && digit(t[5]) && t[6] == ' ' &&
           digit(t[7]) && digit(t[8]) && digit(t[9]) && digit(t[10]);
}

// Slot IDs wait 300 ms for the node's answer, a window fixed inside the
// library; a heavily loaded machine may run the node or the receive thread
// later than that. Such a request is asked again when, and only when, it
// timed out (the late answer goes to a local address no longer in use).
uint32_t AgainWhenTimedOut(const std::function<uint32_t()>& call)
{
    // At most five calls are made, and the last code is returned even if it is a time-out again. A
    // code other than the time-out ends the loop at once, so a wrong result is not hidden by
    // trying again. The callers reuse one count variable, which relies on a timed-out call leaving
    // it as it was.
    uint32_t r = call();
    for (int attempt = 1; attempt < 5 && r == kTimeout; ++attempt) r = call();
    return r;
}

long FileSize(const fs::path& p)
{
    // The overload with an error code does not throw for a missing file; the result is then -1.
    // The polling below depends on that, because it asks for the size of files that may not exist
    // yet and treats -1 like a file that is still too small.
    std::error_code e;
    const auto size = fs::file_size(p, e);
    return e ? -1 : static_cast<long>(size);
}

} // namespace

// ---------------------------------------------------------------- frame

TEST(ClientExports, EveryListedExportResolvesByName)
{
    std::FILE* list = std::fopen(TINDREL_TESTDATA_DIR "/kynetlib/exports.txt", "r");
    ASSERT_NE(list, nullptr);
    char line[1024];
    size_t resolved = 0;
    while (std::fgets(line, sizeof line, list) != nullptr) {
        // Line ends of both kinds are removed before the lookup, since a name with a trailing
        // carriage return would not resolve. Blank lines and lines that start with # are passed
        // over.
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        if (name.empty() || name[0] == '#') continue;
        EXPECT_NE(Lib().Symbol(name.c_str()), nullptr) << name;
        ++resolved;
    }
    std::fclose(list);
    // Without this check a list that is empty or holds nothing but remarks would let the test pass
    // with no name looked up.
    EXPECT_GT(resolved, 0u);
}

// The numbering belongs to the loaded library and runs on through the whole process, so a test
// that opens a zone may not be placed above this one, and a shuffled order breaks it. The test
// before it may stay there: it only resolves names.
TEST(ClientExports, FirstZonesAreNumberedFrom0x1000)
{
    // Needs a library that has opened no zone yet: the first test to open one.
    const uint32_t first = OpenFileZone();
    const uint32_t second = OpenFileZone();
    EXPECT_EQ(first, 0x1000u);
    EXPECT_EQ(second, 0x1001u);
    uint32_t destroy = first;
    EXPECT_EQ(Lib().CVCommDestroy(&destroy), kSuccess);
    uint32_t again = second;
    EXPECT_EQ(Lib().CVCommDestroy(&again), kSuccess);
    // The variable still holds the number of a zone destroyed a moment ago. Destroying it again
    // must report an unknown zone, not succeed a second time.
    EXPECT_EQ(Lib().CVCommDestroy(&again), kUnknownZone);
}

// The version is shortened by whole parts, never inside one. The steps lie at 3, 7 and 9 bytes: 6
// bytes still give "1", and 8 bytes still give "1.5" although "1.5.19" with its zero would fit in
// 7. Below 3 bytes nothing is written and the call reports an overflow. The sizes in the table
// stand on both sides of each step.
TEST(ClientExports, LibraryVersionFollowsTheRoom)
{
    const struct {
        uint16_t size;
        uint32_t code;
        const char* text;  // null: untouched
    } cases[] = {{2, kOverflow, nullptr}, {3, kSuccess, "1"},   {6, kSuccess, "1"},
                 {7, kSuccess, "1.5"},    {8, kSuccess, "1.5"}, {9, kSuccess, "1.5.19"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        GuardedBuffer b(c.size);
        EXPECT_EQ(Lib().CVGetLibraryVersion(b.text(), c.size), c.code);
        EXPECT_TRUE(b.GuardsIntact());
        if (c.text == nullptr) {
            EXPECT_TRUE(b.Untouched());
        } else {
            EXPECT_STREQ(b.text(), c.text);
            // The bytes after the text and its zero must keep the buffer's fill. For "1.5" indexes
            // 0 to 3 are written, so the check starts at 4 and would notice a call that clears the
            // rest of the room.
            EXPECT_TRUE(b.UntouchedFrom(std::strlen(c.text) + 1));
        }
    }
}

// The date has 11 characters, so with its zero it needs 12 bytes, and 11 is the largest size that
// must be refused. A date is not shortened as the version is: a small room stays untouched. A null
// pointer is a bad value even when the stated size would be enough.
TEST(ClientExports, BuildDateNeedsTwelveBytes)
{
    EXPECT_EQ(Lib().CVGetDLLBuildDate(nullptr, 64), kBadValue);
    for (uint16_t size : {0, 10, 11}) {
        SCOPED_TRACE(size);
        GuardedBuffer b(size);
        EXPECT_EQ(Lib().CVGetDLLBuildDate(b.text(), size), kOverflow);
        EXPECT_TRUE(b.Untouched());
        EXPECT_TRUE(b.GuardsIntact());
    }
    for (uint16_t size : {12, 40}) {
        SCOPED_TRACE(size);
        GuardedBuffer b(size);
        EXPECT_EQ(Lib().CVGetDLLBuildDate(b.text(), size), kSuccess);
        EXPECT_TRUE(IsBuildDate(b.text())) << b.text();
        // With a room of 40 the text and its zero end at index 11. From 12 on nothing may change;
        // with a room of exactly 12 this check has no byte left to look at, and the guards take
        // over.
        EXPECT_TRUE(b.UntouchedFrom(12));
        EXPECT_TRUE(b.GuardsIntact());
    }
    EXPECT_EQ(Lib().DllMain(nullptr, 1, nullptr), 1);
}

TEST(ClientExports, ZoneOpeningRefusals)
{
    CVCommMethod m{};
    m.utilityString = kVorm.c_str();
    // The number is a mark, not a handle: the refused calls below are given this variable as their
    // output, and it must still be 0x77 afterwards. A client could otherwise mistake a leftover
    // number for an open zone.
    uint32_t handle = 0x77;
    EXPECT_EQ(Lib().CVCommInit(&m, &handle), kUnknownZone);
    // CVInitZone needs a place for the new handle. CVCommInit is different: the log test below
    // passes it a null handle and thereby opens the default zone.
    EXPECT_EQ(Lib().CVInitZone(&m, nullptr, nullptr, nullptr), kUnknownZone);
    EXPECT_EQ(Lib().CVOpenSerialPortCommunication(&handle, kComPort, 9600), kUnknownZone);
    EXPECT_EQ(handle, 0x77u);
    // Logs asked for with a count but no arrays.
    CVCommMethod serialLike{};
    serialLike.settingType = 1;
    serialLike.comID = kComPort;
    CVDiagnostics logs{};
    logs.count = 1;
    EXPECT_EQ(Lib().CVInitZone(&serialLike, nullptr, &logs, &handle), kBadValue);
    EXPECT_EQ(handle, 0x77u);
    // Unknown handles: only the destroy names them; requests fail the frame.
    uint32_t unknown = 0x9999;
    EXPECT_EQ(Lib().CVCommDestroy(&unknown), kUnknownZone);
    const uint8_t value[2] = {1, 2};
    EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(&unknown, kNode, 0, 1, 2, 3, 1, 2, value), kCommFailure);
    EXPECT_EQ(Lib().CVStopZoneLog(&unknown, "x.acp"), kCommFailure);
    // Closing succeeds although no default zone is open at this point and the numbers match no
    // port in use. A client may thus close without first finding out whether anything was opened.
    EXPECT_EQ(Lib().CVCloseSerialPortCommunication(1, 2), kSuccess);
}

// The calls combine a null pointer with a count or size that promises data behind it, which has to
// be refused before anything is written. A null list with a count of 0 promises nothing and is
// accepted, as the last call shows.
TEST(ClientExports, NullPointersWithDataAreRefused)
{
    EXPECT_EQ(Lib().CVGetAvailableNICs(nullptr, 2), kBadValue);
    EXPECT_EQ(Lib().CVGetAvailableNICNames(nullptr, 1), kBadValue);
    EXPECT_EQ(Lib().CVGetAvailableCommIDs(1, nullptr, 3), kBadValue);
    EXPECT_EQ(Lib().CVGetAvailableCommIDNames(1, nullptr, 3), kBadValue);
    EXPECT_EQ(Lib().CVSetMsgFilePath(nullptr), kBadValue);
    EXPECT_EQ(Lib().CVSetLogFilePath(nullptr), kBadValue);
    EXPECT_EQ(Lib().StartPktLog(nullptr), kBadValue);
    // This function returns the length of the text and not a code, so the refusal shows as 0
    // characters instead of kBadValue.
    EXPECT_EQ(Lib().VBI_TranslateReturnType(kSuccess, nullptr, 20), 0);
    uint16_t count = 3;
    // A null zone pointer means the default zone, and none is open here. The bad value therefore
    // also shows that the list and its count are checked before the zone is looked for.
    EXPECT_EQ(Lib().CVTrivantNodeStateRequest(nullptr, kNode, 0, 0, 0, 0, nullptr, &count), kBadValue);
    EXPECT_EQ(Lib().CVTrivantNodeStateRequest(nullptr, kNode, 0, 0, 0, 0, nullptr, nullptr), kBadValue);
    EXPECT_EQ(Lib().CVTrivantMetricsRequest(nullptr, kNode, 0, nullptr), kBadValue);
    uint8_t slots = 2;
    EXPECT_EQ(Lib().CVGetSlotIDs(nullptr, kNode, 0, nullptr, &slots), kBadValue);
    // Empty lists with no room are fine.
    EXPECT_EQ(Lib().CVGetAvailableNICs(nullptr, 0), kSuccess);
}

// What these lists contain depends on the machine, so no name or port number is expected. The test
// holds the calls to what must be true everywhere: no byte outside the three rows or four numbers
// is written, and the ports may also end in an unknown error.
TEST(ClientExports, ListsStayInsideTheirRows)
{
    GuardedBuffer rows(3 * sizeof(CVNameRow));
    EXPECT_EQ(Lib().CVGetAvailableNICs(rows.as<CVNameRow>(), 3), kSuccess);
    EXPECT_TRUE(rows.GuardsIntact());
    GuardedBuffer ids(4 * sizeof(int32_t));
    const uint32_t r = Lib().CVGetAvailableCommIDs(1, ids.as<int32_t>(), 4);
    EXPECT_TRUE(r == kSuccess || r == kUnknownError) << std::hex << r;
    EXPECT_TRUE(ids.GuardsIntact());
}

// The return value is the number of characters written, not the length of the full name:
// "UnsupportedOnCommLink" has 21, but a room of 4 takes "Uns" and a zero and returns 3. A code
// without a name gives an empty text and 0, and a room of 1 is just enough for the zero.
TEST(ClientExports, TranslatedNamesAreCutToTheRoom)
{
    const struct {
        uint32_t code;
        uint16_t size;
        const char* text;
    } cases[] = {{0xFD0D0005, 64, "UnsupportedOnCommLink"}, {0xFD0D0005, 4, "Uns"}, {0xFE010002, 64,
                                                                                      "SystemError_SerialPortUnavailable"},
                 {0xFD0D00FF, 64, ""},                       {0xFF020002, 1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GuardedBuffer b(c.size);
        EXPECT_EQ(Lib().VBI_TranslateReturnType(c.code, b.text(), c.size), int32_t(std::strlen(c.text)));
        EXPECT_STREQ(b.text(), c.text);
        EXPECT_TRUE(b.UntouchedFrom(std::strlen(c.text) + 1));
        EXPECT_TRUE(b.GuardsIntact());
    }
    GuardedBuffer b(64);
    // For the time-out code only a name that is not empty is asked for; its wording is not fixed
    // here.
    EXPECT_GT(Lib().VBI_TranslateReturnType(0xFF028002, b.text(), 64), 0);
    EXPECT_TRUE(b.GuardsIntact());
}

// Setting the same address again is accepted, so a client may repeat its start-up. A different one
// is refused once the first is in place. The address stays with the loaded library, which means
// the tests after this one run with it set.
TEST(ClientExports, LibraryAddressIsSetOnce)
{
    EXPECT_EQ(Lib().SetLibraryAddress(0x00FFDFFA), kSuccess);
    EXPECT_EQ(Lib().SetLibraryAddress(0x00FFDFFA), kSuccess);
    EXPECT_EQ(Lib().SetLibraryAddress(0x00FFDFFB), kSystemError);
}

TEST(ClientExports, MessageFileThatCannotBeLoadedIsASystemError)
{
    // Only a readable regular file loads; a folder or a device would open
    // and read as an empty file.
    const fs::path folder = TempDir() / "message_folder";
    fs::create_directories(folder);
    const fs::path unreadable = TempDir() / "unreadable.msg";
    std::FILE* f = std::fopen(unreadable.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The content is a line with a code and a name, and the file is closed before its permissions
    // are taken away. What is left to fail is the opening of the file.
    std::fputs("0x01020003 SomeName\n", f);
    std::fclose(f);
    fs::permissions(unreadable, fs::perms::none);
    // The row is left out when the test runs as root, for whom the file would open and load. The
    // other three rows hold for every user.
    const bool readsAnything = ::geteuid() == 0;  // root reads a file whatever its permissions
    const struct {
        const char* what;
        fs::path path;
        bool shown;
    } rows[] = {{"missing", TempDir() / "missing.txt", true},
                {"a folder", folder, true},
                {"a device", "/dev/null", true},
                {"unreadable", unreadable, !readsAnything}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.shown) continue;
        EXPECT_EQ(Lib().CVSetMsgFilePath(row.path.c_str()), kSystemError);
    }
}

// Two records are equal when what they point to is equal, so the copies below place the same text
// in other buffers. Each remaining record differs from its partner in one respect, so a comparison
// that skips that member fails on a row of its own. The unequal functions must give the opposite
// answer every time.
TEST(ClientExports, RecordComparisons)
{
    char pathA[] = "COM1", pathB[] = "COM1", empty[] = "";
    CVAuthSettings auth0{0, "user", "pass"}, auth0b{0, "user", "pass"}, auth1{1, "user", "pass"},
        otherPass{0, "user", "word"};
    CVCommMethod base{1, 9600, pathA, 1, 3, &auth0};
    CVCommMethod sameText = base;
    sameText.utilityString = pathB;
    sameText.authentication = &auth0b;
    CVCommMethod nullText = base, emptyText = base, otherBaud = base, otherAuth = base, noAuth = base;
    // A null text and an empty text are different values to the comparison, though two null texts
    // are equal. Treating null as "" would break the second row of the table below.
    nullText.utilityString = nullptr;
    emptyText.utilityString = empty;
    otherBaud.baud = 19200;
    otherAuth.authentication = &otherPass;
    noAuth.authentication = nullptr;

    const struct {
        const char* what;
        const CVCommMethod& a;
        const CVCommMethod& b;
        bool equal;
    } methods[] = {{"same text in other buffers", base, sameText, true}, {"null and empty text", nullText, emptyText, false},
                   {"both null texts", nullText, nullText, true},        {"baud", base, otherBaud, false},
                   {"password", base, otherAuth, false},                 {"one without auth", base, noAuth, false},
                   {"both without auth", noAuth, noAuth, true}};
    for (const auto& c : methods) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lib().commMethodEqual(c.a, c.b), c.equal);
        EXPECT_EQ(Lib().commMethodUnequal(c.a, c.b), !c.equal);
    }
    EXPECT_FALSE(Lib().authEqual(auth0, auth1));  // types 0 and 1
    EXPECT_TRUE(Lib().authUnequal(auth0, auth1));
    EXPECT_TRUE(Lib().authEqual(auth0, auth0b));

    char lsmPath[] = "a.lsm", lsmPath2[] = "a.lsm";
    // The first two descriptors differ in the path's buffer and in the last member, the result,
    // and still count as equal: the result is written by the library and is no part of what was
    // asked for. The third differs in the second member, which does count.
    LSMDescriptor l1{lsmPath, 1, nullptr, 0}, l2{lsmPath2, 1, nullptr, 0xFF000000}, l3{lsmPath, 0, nullptr, 0};
    EXPECT_TRUE(Lib().lsmEqual(l1, l2));
    EXPECT_FALSE(Lib().lsmEqual(l1, l3));
    EXPECT_TRUE(Lib().lsmUnequal(l1, l3));

    const char* paths[] = {"x.acp"};
    const char* paths2[] = {"x.acp"};
    const uint32_t types[] = {0}, points[] = {5}, points2[] = {4};
    // With a count of 0 the arrays play no part, so a record with null arrays equals one that has
    // them. The count alone decides how many entries are compared.
    CVDiagnostics zero1{0, nullptr, nullptr, nullptr, nullptr}, zero2{0, paths, types, points, nullptr};
    CVDiagnostics one{1, paths, types, points, nullptr}, oneB{1, paths2, types, points, nullptr};
    CVDiagnostics oneNullPaths{1, nullptr, types, points, nullptr}, oneOtherPoints{1, paths, types, points2, nullptr};
    EXPECT_TRUE(Lib().diagnosticsEqual(zero1, zero2));
    EXPECT_TRUE(Lib().diagnosticsEqual(one, oneB));
    EXPECT_FALSE(Lib().diagnosticsEqual(one, oneNullPaths));
    // A record with a count but no paths is not even equal to itself: its entries cannot be read,
    // so the comparison answers false instead of following the null pointer. Code that expects
    // every value to equal itself must not rely on that here.
    EXPECT_FALSE(Lib().diagnosticsEqual(oneNullPaths, oneNullPaths));
    EXPECT_FALSE(Lib().diagnosticsEqual(one, oneOtherPoints));
    EXPECT_TRUE(Lib().diagnosticsUnequal(one, oneOtherPoints));

    // The zone record holds only pointers, and the comparison follows them to the records behind.
    // A missing descriptor on one side makes two zones unequal; missing on both sides it is no
    // difference, so info3 equals itself.
    CVZoneInfo info1{&base, &l1, &one}, info2{&sameText, &l2, &oneB}, info3{&base, nullptr, &one},
        info4{&base, &l1, nullptr};
    EXPECT_TRUE(Lib().zoneInfoEqual(info1, info2));  // different pointers, equal records
    EXPECT_FALSE(Lib().zoneInfoEqual(info1, info3));
    EXPECT_FALSE(Lib().zoneInfoEqual(info4, info1));
    EXPECT_TRUE(Lib().zoneInfoEqual(info3, info3));
    EXPECT_TRUE(Lib().zoneInfoUnequal(info1, info3));
}

// ---------------------------------------------------------------- gates and argument order

TEST(ClientExports, ConfigurationFileZoneRefusesNodeRequestsAndLogs)
{
    // The arguments of the calls in the first group are valid, so the refusal comes from the kind
    // of zone and not from a check of arguments. The output buffer must still hold its fill after
    // the refused get.
    uint32_t zone = OpenFileZone();
    const uint8_t value[2] = {1, 2};
    GuardedBuffer out(2);
    uint16_t ids[4];
    uint8_t count = 4;
    uint16_t list[4];
    uint16_t listCount = 4;
    CVTrivantMetrics metrics{};
    EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(&zone, kNode, 0, 1, 2, 3, 1, 2, value), kUnsupported);
    EXPECT_EQ(Lib().CVGetSignalProcessingParameterRequest(&zone, kNode, 0, 1, 2, 3, 1, 2, out.data()), kUnsupported);
    EXPECT_TRUE(out.Untouched());
    EXPECT_EQ(Lib().CVGetSlotIDs(&zone, kNode, 0, ids, &count), kUnsupported);
    EXPECT_EQ(Lib().CVTrivantNodeStateRequest(&zone, kNode, 0, 0, 0, 0, list, &listCount), kUnsupported);
    EXPECT_EQ(Lib().CVTrivantMetricsRequest(&zone, kNode, 0, &metrics), kUnsupported);
    EXPECT_EQ(Lib().CVRouteIdentityRequest(&zone, kNode), kUnsupported);
    EXPECT_EQ(Lib().CVClearRoutesRequest(&zone, kNode), kUnsupported);
    EXPECT_EQ(Lib().CVRouteInputStageRequest(&zone, kNode, 1, 2, 3), kUnsupported);
    EXPECT_EQ(Lib().CVStartZoneLog(&zone, (TempDir() / "f.acp").c_str(), 0, 5), kUnsupported);
    // Argument checks come before the zone.
    EXPECT_EQ(Lib().CVStartZoneLog(&zone, nullptr, 0, 0), kBadLogParameter);
    // A third argument of 3 is out of range and is reported as such, although the same zone would
    // refuse the request anyway, as it did above with 0. Clients see the mistake in their own call
    // first.
    EXPECT_EQ(Lib().CVGetSlotIDs(&zone, kNode, 3, ids, &count), kBadValue);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// The checks form three stages: the limits of width and count, then the zone, then the product of
// the two. An unknown handle is used for the first stage, since a lookup made too early would
// answer with a communication failure in place of the bad value. Reordering the checks changes the
// code a client sees.
TEST(ClientExports, SignalProcessingArgumentsAreCheckedInOrder)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    uint32_t unknown = 0x9999;
    // The array has 93 bytes because 3 x 31 is the largest product in the table. Even if that row
    // were wrongly let through, the call would read inside the array. The accepted row needs 7 x 9
    // = 63.
    uint8_t value[93] = {};
    const struct {
        const char* what;
        uint32_t* zone;
        uint8_t width;
        uint8_t count;
        uint32_t code;
    } cases[] = {
        {"width 8 before the zone is looked up", &unknown, 8, 1, kBadValue},
        {"count 32 before the zone is looked up", &unknown, 1, 32, kBadValue},
        {"unknown zone", &unknown, 1, 1, kCommFailure},
        {"3 x 31 bytes after the zone is looked up", &zone, 3, 31, kBadValue},
        {"7 x 9 bytes pass", &zone, 7, 9, kSuccess},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(c.zone, kNode, 0, 5, 6, 7, c.width, c.count, value),
                  c.code);
    }
    // No value pointer while bytes are due.
    EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(&zone, kNode, 0, 5, 6, 7, 1, 2, nullptr), kBadValue);
    EXPECT_EQ(Lib().CVGetSignalProcessingParameterRequest(&zone, kNode, 0, 5, 6, 7, 1, 2, nullptr), kBadValue);
    // Only the one set that passed every check reached the node.
    EXPECT_EQ(Count(node.Lines(), "\"name\":\"sigproc-set\""), 1u);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// The count goes in as the room and comes out as the number of IDs written. The node has three: a
// room of 5 gives three and an underflow, 3 fits exactly, and 2 gives the first two and an
// overflow. Underflow is thus no failure; the list is complete and the room was larger than
// needed.
TEST(ClientExports, SlotIDsCountRules)
{
    SerialNode node;
    ASSERT_TRUE(node.process.Command("slots 7 8 9"));
    uint32_t zone = OpenZone(node.Method());
    const struct {
        uint8_t room;
        uint32_t code;
        uint8_t countAfter;
        size_t written;
    } cases[] = {{5, kUnderflow, 3, 3}, {3, kSuccess, 3, 3}, {2, kOverflow, 2, 2}, {0, kOverflow, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.room));
        GuardedBuffer ids(c.room * sizeof(uint16_t));
        uint8_t count = c.room;
        // The count is set from the table for each row and handed over by reference, so the code
        // and the count belong to the same last call. A time-out under load is asked again and
        // does not decide the row.
        EXPECT_EQ(AgainWhenTimedOut([&] { return Lib().CVGetSlotIDs(&zone, kNode, 0, ids.as<uint16_t>(), &count); }),
                  c.code);
        EXPECT_EQ(count, c.countAfter);
        const uint16_t expected[] = {7, 8, 9};
        for (size_t i = 0; i < c.written; ++i) EXPECT_EQ(ids.as<uint16_t>()[i], expected[i]);
        EXPECT_TRUE(ids.UntouchedFrom(c.written * sizeof(uint16_t)));
        EXPECT_TRUE(ids.GuardsIntact());
    }
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// Unlike the slot IDs, a room larger than the answer is a plain success here: 6 places for four
// entries give kSuccess with a count of 4. A room of 2 still gives an overflow and the first two
// entries.
TEST(ClientExports, TrivantNodeStateCountIsTheRoom)
{
    SerialNode node;
    ASSERT_TRUE(node.process.Command("nodestate 4"));
    uint32_t zone = OpenZone(node.Method());
    const struct {
        uint16_t room;
        uint32_t code;
        uint16_t countAfter;
    } cases[] = {{6, kSuccess, 4}, {4, kSuccess, 4}, {2, kOverflow, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        GuardedBuffer values(c.room * sizeof(uint16_t));
        uint16_t count = c.room;
        EXPECT_EQ(Lib().CVTrivantNodeStateRequest(&zone, kNode, 1, 2, 3, 4, values.as<uint16_t>(), &count), c.code);
        EXPECT_EQ(count, c.countAfter);
        // The simulated node answers with 0x0100, 0x0101 and so on for a fabric node that was
        // given no entries of its own. The rising values show that order and byte order are kept.
        for (uint16_t i = 0; i < c.countAfter; ++i) EXPECT_EQ(values.as<uint16_t>()[i], 0x0100 + i);
        EXPECT_TRUE(values.UntouchedFrom(c.countAfter * sizeof(uint16_t)));
        EXPECT_TRUE(values.GuardsIntact());
    }
    CVTrivantMetrics metrics{};
    EXPECT_EQ(Lib().CVTrivantMetricsRequest(&zone, kNode, 2, &metrics), kSuccess);
    EXPECT_EQ(metrics.Si, 1);
    EXPECT_EQ(metrics.So, 2);
    EXPECT_EQ(metrics.k, 3);
    EXPECT_EQ(metrics.ni, 4);
    EXPECT_EQ(metrics.no, 5);
    EXPECT_EQ(Lib().CVRouteIdentityRequest(&zone, kNode), kSuccess);
    EXPECT_EQ(Lib().CVClearRoutesRequest(&zone, kNode), kSuccess);
    // Each argument has two different bytes, and the journal line below expects them as
    // 010203040506. That fixes both the order of the three numbers and their high byte first; with
    // arguments such as 1, 2, 3 a swapped byte would be harder to tell from a swapped number.
    EXPECT_EQ(Lib().CVRouteInputStageRequest(&zone, kNode, 0x0102, 0x0304, 0x0506), kSuccess);
    EXPECT_EQ(Lib().CVRouteCenterStageRequest(&zone, kNode, 1, 2, 3), kSuccess);
    EXPECT_EQ(Lib().CVRouteOutputStageRequest(&zone, kNode, 1, 2, 3), kSuccess);
    const auto lines = node.Lines();
    EXPECT_EQ(Count(lines, "\"name\":\"route-identity\""), 1u);
    EXPECT_EQ(Count(lines, "\"name\":\"clear-routes\""), 1u);
    EXPECT_EQ(Count(lines, "\"name\":\"route-input-stage\",\"data\":\"010203040506\""), 1u);
    EXPECT_EQ(Count(lines, "\"name\":\"route-center-stage\""), 1u);
    EXPECT_EQ(Count(lines, "\"name\":\"route-output-stage\""), 1u);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// ---------------------------------------------------------------- the main road

namespace {
// This is the shared path of the serial and UDP tests: set a value, read it back, compare what the
// node logged, destroy the zone. The link was chosen by the caller when it opened the zone. The
// zone comes by reference and is destroyed here, so the caller must not use it afterwards.
void MainRoad(uint32_t& zone, const SerialNode* serial, const std::string& journal)
{
    const uint8_t value[2] = {0x12, 0xAB};
    EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(&zone, kNode, 1, 0x0203, 0x0405, 0x0607, 1, 2, value),
              kSuccess);
    GuardedBuffer back(2);
    EXPECT_EQ(Lib().CVGetSignalProcessingParameterRequest(&zone, kNode, 1, 0x0203, 0x0405, 0x0607, 1, 2, back.data()),
              kSuccess);
    EXPECT_EQ(back.data()[0], 0x12);
    EXPECT_EQ(back.data()[1], 0xAB);
    EXPECT_TRUE(back.GuardsIntact());
    const auto lines = SimNodeProcess::ReadLines(journal);
    ASSERT_EQ(Count(lines, "\"name\":\"sigproc-set\""), 1u);
    // The arguments were picked so that a swap is visible: 0x0203 is 515, 0x0405 is 1029 and
    // 0x0607 is 1543. The value shows as "12ab", its two bytes in the order of the caller's array.
    EXPECT_EQ(Count(lines, "\"direction\":1,\"aspi\":515,\"sigProcID\":1029,\"paramID\":1543,\"width\":1,\"count\":2,"
                           "\"value\":\"12ab\""),
              1u);
    EXPECT_EQ(Count(lines, "\"name\":\"sigproc-get\""), 1u);
    (void)serial;
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kUnknownZone);
}
} // namespace

TEST(ClientMainRoad, SerialNodeOnAComPort)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    MainRoad(zone, &node, node.journal);
}

// With the link closed between calls, the set and the get each need it opened again on the same
// pseudo-terminal. The expectations are those of the open link: one line for each request and the
// value kept by the node in between.
TEST(ClientMainRoad, SerialZoneThatClosesItsLinkBetweenCalls)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method(0));
    MainRoad(zone, &node, node.journal);
}

TEST(ClientMainRoad, UdpNodeInThePrivateNetwork)
{
    if (!kPrivateNetwork)
        GTEST_SKIP() << "UDP port 5000 needs a network namespace of the test's own: "
                     << plat::testing::PrivateNetwork::Get().reason;
    const std::string journal = (TempDir() / "udp.jsonl").string();
    // Port 0 leaves the choice of a free UDP port to the system, so the number is known only after
    // the program has started. Where() returns it as text here, not the name of a terminal.
    SimNodeProcess node(KYNET_SIMNODE_PROGRAM, {"--udp", "0", "--address", "123456", "--log", journal});
    CVCommMethod m{};
    m.settingType = 6;
    m.utilityString = "127.0.0.1";
    m.keepLinkOpen = 1;
    // The record has no field of its own for a port, so for setting type 6 the number of the
    // node's UDP port travels in the COM port's place. The address stands in the utility string.
    m.comID = static_cast<uint16_t>(std::stoi(node.Where()));
    uint32_t zone = OpenZone(m);
    MainRoad(zone, nullptr, journal);
    // This test does not use SerialNode, whose destructor checks the exit code. Without this line
    // a crash of the node after its last answer would go unnoticed.
    EXPECT_EQ(node.Stop(), 0) << "how the simulated node ended";
}

// A zone opened this way has no handle; requests reach it through a null zone pointer. The user
// name is longer than the 23 characters a record keeps, and the opening must succeed all the same,
// with the caller's own records unchanged.
TEST(ClientMainRoad, DefaultZoneThroughVbInit)
{
    SerialNode node;
    CVCommMethod m = node.Method(0xFF);
    // The copy is taken before the call and compared afterwards, because the library is given its
    // own authentication to combine with this method. The pointer and the keep-open value are also
    // checked one by one.
    const CVCommMethod before = m;
    VBI_AuthSettings auth{0, "a-user-name-longer-than-twenty-three", "secret"};
    ASSERT_EQ(Lib().VBI_CVCommInit(&m, &auth, nullptr), kSuccess);
    // The caller's record is left as it was.
    EXPECT_EQ(m.authentication, nullptr);
    EXPECT_EQ(m.keepLinkOpen, 0xFF);
    EXPECT_TRUE(Lib().commMethodEqual(m, before));
    const uint8_t value[1] = {9};
    EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(nullptr, kNode, 0, 1, 1, 1, 1, 1, value), kSuccess);
    EXPECT_EQ(Count(node.Lines(), "\"value\":\"09\""), 1u);
    // Closing the serial port takes the default zone away with it. The destroy after it therefore
    // finds no default zone and says so.
    EXPECT_EQ(Lib().CVCloseSerialPortCommunication(0, 0), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(nullptr), kUnknownZone);
}

TEST(ClientMainRoad, SilentNodeTimesOutWithinTheTimeOut)
{
    SerialNode node;
    ASSERT_TRUE(node.process.Command("mode silent"));
    uint32_t zone = OpenZone(node.Method());
    using Clock = std::chrono::steady_clock;
    const auto within = [](Clock::time_point start, long limitMs) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() <= limitMs;
    };
    // The reply time-out and slack for a loaded machine (less than a second
    // time-out, so a wait that ran twice still fails).
    constexpr long kSlack = 3000;
    // The limit is 7 s and 3 s of slack. A request that waited for its reply twice would need 14
    // s, which lies well above the 10 s allowed.
    constexpr long kNodeTimeout = 7000 + kSlack;
    const uint8_t value[2] = {1, 2};
    GuardedBuffer out(2);
    uint16_t list[4];
    uint16_t listCount = 4;
    CVTrivantMetrics metrics{1, 1, 1, 1, 1};
    uint16_t ids[4];
    uint8_t idCount = 4;
    const struct {
        const char* what;
        long limitMs;
        std::function<uint32_t()> call;
    } cases[] = {
        {"set", kNodeTimeout,
         [&] { return Lib().CVSetSignalProcessingParameterRequest(&zone, kNode, 0, 1, 2, 3, 1, 2, value); }},
        {"get", kNodeTimeout,
         [&] { return Lib().CVGetSignalProcessingParameterRequest(&zone, kNode, 0, 1, 2, 3, 1, 2, out.data()); }},
        {"node state", kNodeTimeout,
         [&] { return Lib().CVTrivantNodeStateRequest(&zone, kNode, 0, 0, 0, 0, list, &listCount); }},
        {"metrics", kNodeTimeout, [&] { return Lib().CVTrivantMetricsRequest(&zone, kNode, 0, &metrics); }},
        {"route stage", kNodeTimeout, [&] { return Lib().CVRouteInputStageRequest(&zone, kNode, 1, 2, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = Clock::now();
        EXPECT_EQ(c.call(), kTimeout);
        EXPECT_TRUE(within(start, c.limitMs));
    }
    // Slot IDs first look for the node among the devices that answer a query
    // (7 s of listening); a silent node is not found.
    const auto start = Clock::now();
    EXPECT_EQ(Lib().CVGetSlotIDs(&zone, kNode, 0, ids, &idCount), kInvalidNode);
    // The slot request may take the 7 s of the search, 300 ms for its own answer and the slack:
    // 10.3 s in all.
    EXPECT_TRUE(within(start, 7000 + 300 + kSlack));
    EXPECT_TRUE(out.Untouched());
    EXPECT_TRUE(out.GuardsIntact());
    // The counts went in as the room and must come back unchanged when no answer arrived. A count
    // set to 0 or to a partial number would look like a result.
    EXPECT_EQ(listCount, 4);
    EXPECT_EQ(idCount, 4);
    EXPECT_EQ(metrics.Si, 1);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// ---------------------------------------------------------------- logs

// A capture file holds more than its header once a record was written.
bool AppearsWithin(const fs::path& file, int ms)
{
    // The size is looked at every 10 ms until it passes 24 bytes, which is the header alone, so a
    // file that is ready costs no waiting. A limit of 10000 ms means at most 1000 sleeps. The last
    // comparison repeats the question so that a file that grew during the final sleep counts.
    for (int i = 0; i < ms / 10 && FileSize(file) <= 24; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return FileSize(file) > 24;
}

TEST(ClientLogs, ZoneAndPacketLogs)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    EXPECT_EQ(Lib().CVStartZoneLog(&zone, nullptr, 1, 5), kBadLogParameter);
    EXPECT_EQ(Lib().CVStartZoneLog(&zone, nullptr, 0, 0), kBadLogParameter);
    // Pausing or resuming a log that was never started is an error, but stopping one is not: its
    // result, no such log running, is already true.
    EXPECT_EQ(Lib().CVPauseZoneLog(&zone, "never-started.acp"), kUnknownLog);
    EXPECT_EQ(Lib().CVResumeZoneLog(&zone, "never-started.acp"), kUnknownLog);
    EXPECT_EQ(Lib().CVStopZoneLog(&zone, "never-started.acp"), kSuccess);

    const fs::path zoneLog = TempDir() / "zone.acp";
    ASSERT_EQ(Lib().CVStartZoneLog(&zone, zoneLog.c_str(), 0, 5), kSuccess);
    // The pause is undone before the request is sent, so the log must hold the request's records.
    // If the resume had no effect, the file would stay at its header and the check after the stop
    // would fail.
    EXPECT_EQ(Lib().CVPauseZoneLog(&zone, zoneLog.c_str()), kSuccess);
    EXPECT_EQ(Lib().CVResumeZoneLog(&zone, zoneLog.c_str()), kSuccess);
    const uint8_t value[2] = {3, 4};
    EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(&zone, kNode, 0, 1, 2, 3, 1, 2, value), kSuccess);
    EXPECT_EQ(Lib().CVStopZoneLog(&zone, zoneLog.c_str()), kSuccess);
    EXPECT_TRUE(AppearsWithin(zoneLog, 10000));  // header and records

    // The packet log of the default zone: directory + separator + name.
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
    CVCommMethod m = node.Method();
    // The packet log functions take no zone handle and work on the default zone, hence the null
    // handle. The zone from above was destroyed first, and this one uses the same COM port.
    ASSERT_EQ(Lib().CVCommInit(&m, nullptr), kSuccess);
    const fs::path slashDir = TempDir() / "pkt";
    fs::create_directories(slashDir);
    ASSERT_EQ(Lib().StartPktLog(slashDir.c_str()), kSuccess);
    EXPECT_EQ(Lib().PausePktLog(), kSuccess);
    EXPECT_EQ(Lib().ResumePktLog(), kSuccess);
    EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(nullptr, kNode, 0, 1, 2, 3, 1, 2, value), kSuccess);
    // The name ends with a backslash, which is already a separator to the library though not to
    // this file system. The log must still land inside the folder pkt2 and not in a file whose
    // name contains the backslash. The folder itself is created without it.
    const std::string backslashDir = (TempDir() / "pkt2").string() + "\\";
    fs::create_directories(TempDir() / "pkt2");
    ASSERT_EQ(Lib().StartPktLog(backslashDir.c_str()), kSuccess);  // stops the first
    EXPECT_TRUE(AppearsWithin(slashDir / "KyLogFile.acp", 10000));
    EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(nullptr, kNode, 0, 1, 2, 3, 1, 2, value), kSuccess);
    EXPECT_EQ(Lib().StopPktLog(), kSuccess);
    EXPECT_TRUE(AppearsWithin(TempDir() / "pkt2" / "KyLogFile.acp", 10000));
    EXPECT_EQ(Lib().CVCommDestroy(nullptr), kSuccess);
}

// The log of all traffic belongs to the library, not to a zone, and there is one at a time: a new
// path closes the old file and takes over. The test moves it through three folders and reads a
// file's size once it was replaced, when its records have been written.
TEST(ClientLogs, LogFilePathReplacesTheEarlierLogger)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    const fs::path first = TempDir() / "all1", second = TempDir() / "all2", third = TempDir() / "all3";
    for (const auto& d : {first, second, third}) fs::create_directories(d);
    const uint8_t value[2] = {5, 6};
    ASSERT_EQ(Lib().CVSetLogFilePath(first.c_str()), kSuccess);
    EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(&zone, kNode, 0, 1, 2, 3, 1, 2, value), kSuccess);
    ASSERT_EQ(Lib().CVSetLogFilePath(second.c_str()), kSuccess);
    // The first logger is closed (its records written), not kept beside
    // the second.
    ASSERT_TRUE(AppearsWithin(first / "KynetLib.acp", 10000));
    // This size, after one acknowledged set, serves twice. The first file must not grow beyond it
    // once the second logger is in place, and the second file, with four sets, must become larger
    // than it.
    const long firstSize = FileSize(first / "KynetLib.acp");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(&zone, kNode, 0, 1, 2, 3, 1, 2, value), kSuccess);
    // A path that cannot be created leaves the second logger in place.
    EXPECT_EQ(Lib().CVSetLogFilePath((TempDir() / "none" / "deeper").c_str()), kSystemError);
    EXPECT_EQ(Lib().CVSetSignalProcessingParameterRequest(&zone, kNode, 0, 1, 2, 3, 1, 2, value), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
    // The third path is set only to close the second logger, so that the second file is complete
    // when its size is taken. Nothing is expected in the third folder.
    ASSERT_EQ(Lib().CVSetLogFilePath(third.c_str()), kSuccess);
    EXPECT_TRUE(AppearsWithin(second / "KynetLib.acp", 10000));
    // Four sets with their acknowledgements went to the second file only.
    EXPECT_GT(FileSize(second / "KynetLib.acp"), firstSize);
    EXPECT_EQ(FileSize(first / "KynetLib.acp"), firstSize);
}

TEST(ClientLogs, DetachingTheLibraryClosesTheLogOfAllTraffic)
{
    const fs::path folder = TempDir() / "detach";
    fs::create_directories(folder);
    // This counts everything in the folder except the log itself. A logger that wrote to a
    // temporary file and renamed it at the end would show here as 1 while it is open.
    const auto beside = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "KynetLib.acp") ++n;
        return n;
    };
    ASSERT_EQ(Lib().CVSetLogFilePath(folder.c_str()), kSuccess);
    // At its path from the start: the file header, nothing beside it.
    EXPECT_EQ(FileSize(folder / "KynetLib.acp"), 24);
    EXPECT_EQ(beside(), 0);
    // Only process attach and thread notices: the log stays open.
    EXPECT_EQ(Lib().DllMain(nullptr, 1, nullptr), 1);
    EXPECT_EQ(Lib().DllMain(nullptr, 2, nullptr), 1);

    // On Windows a non-null last argument to a detach means that the process is ending, while null
    // means that the library is being freed. The test takes the first form; the value behind the
    // pointer does not matter.
    int ending = 1;
    EXPECT_EQ(Lib().DllMain(nullptr, 0, &ending), 1);
    // Closed when the call returns: the file header alone (no traffic).
    EXPECT_EQ(FileSize(folder / "KynetLib.acp"), 24);
    EXPECT_EQ(beside(), 0);
    // A second detach finds the log already closed and must report success just the same.
    EXPECT_EQ(Lib().DllMain(nullptr, 0, &ending), 1);
}

// ---------------------------------------------------------------- nodes

TEST(ClientNodes, TheEnclosureAndItsRecords)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    EXPECT_EQ(Lib().CVPingNode(&zone, kNode), kSuccess);

    GuardedBuffer addresses(4 * sizeof(uint32_t));
    uint16_t count = 4;
    // One node answers and there is room for four, so the list rule gives an underflow with a
    // count of 1. The address is valid in spite of the code.
    EXPECT_EQ(Lib().CVGetNodeAddresses(&zone, 19, addresses.as<uint32_t>(), &count), kUnderflow);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(addresses.as<uint32_t>()[0], kNode);
    EXPECT_TRUE(addresses.GuardsIntact());
    // A device query takes the answers that come within its window; on a
    // heavily loaded machine one may miss it, so each query gets three tries.
    const auto query = [](const std::function<uint32_t()>& call) {
        uint32_t r = call();
        // The query stops at the first success, so at most three calls are made. Unlike
        // AgainWhenTimedOut it repeats on any other code, because a missed answer can show as a
        // shorter list and not only as a time-out.
        for (int attempt = 1; attempt < 3 && r != kSuccess; ++attempt) r = call();
        return r;
    };
    uint16_t found = 9;
    EXPECT_EQ(query([&] { return Lib().VBIGetNodeCount(&zone, 19, &found); }), kSuccess);
    EXPECT_EQ(found, 1);

    GuardedBuffer one(sizeof(CVNode));
    ASSERT_EQ(query([&] { return Lib().CVGetNodes(&zone, 19, one.as<CVNode>(), 1); }), kSuccess);
    EXPECT_EQ(one.as<CVNode>()->address, kNode);
    EXPECT_TRUE(one.GuardsIntact());

    CVNode record{};
    const uint32_t single = Lib().CVGetSingleNode(&zone, kNode, &record);
    // The second accepted code does not mean that the record is useless: the address must be
    // filled in either way. The VB form below is then held to the same code, whichever of the two
    // it was.
    EXPECT_TRUE(single == kSuccess || single == 0xFD0D0003) << std::hex << single;
    EXPECT_EQ(record.address, kNode);

    // Short caller buffers: never written past their size.
    GuardedBuffer name(3), description(64), version(9);
    uint16_t nameSize = 3, descriptionSize = 64, versionSize = 9, type = 0, qualifier = 0;
    const uint32_t vbi = Lib().VBIGetSingleNode(&zone, kNode, name.text(), &nameSize, description.text(),
                                                &descriptionSize, version.text(), &versionSize, &type, &qualifier);
    EXPECT_EQ(vbi, single);
    EXPECT_LE(nameSize, 3);
    // The name may fill its three bytes without a terminator, so it is read by length and compared
    // with the same number of characters from the full record. The size variable has become the
    // number of characters in use.
    EXPECT_EQ(std::string(name.text(), nameSize), std::string(record.name, nameSize));
    EXPECT_TRUE(name.GuardsIntact() && description.GuardsIntact() && version.GuardsIntact());

    // The list starts with 0 and is not sorted. This shows that a slot numbered 0 is an entry like
    // the others and does not end the list, and that the node's order is kept.
    ASSERT_TRUE(node.process.Command("slots 0 52 7"));
    GuardedBuffer ids(8 * sizeof(uint16_t));
    // This form takes the room by value and has no way to return a count. The code is all a caller
    // learns: an underflow says that there are fewer than eight IDs, not how many.
    EXPECT_EQ(AgainWhenTimedOut([&] { return Lib().VBIGetIOSlotIDs(&zone, kNode, ids.as<uint16_t>(), 8); }),
              kUnderflow);
    EXPECT_EQ(ids.as<uint16_t>()[0], 0);
    EXPECT_EQ(ids.as<uint16_t>()[1], 52);
    EXPECT_EQ(ids.as<uint16_t>()[2], 7);
    EXPECT_TRUE(ids.GuardsIntact());
    // The room is stated as 2 although the buffer has space for eight, so the count and not the
    // buffer must limit the copy.
    uint8_t idCount = 2;
    EXPECT_EQ(AgainWhenTimedOut([&] { return Lib().CVGetIOSlotIDs(&zone, kNode, ids.as<uint16_t>(), &idCount); }),
              kOverflow);
    EXPECT_EQ(idCount, 2);

    EXPECT_EQ(Lib().VBICacheOperationRequest(&zone, kNode, 1, 0), kSuccess);
    EXPECT_EQ(Lib().CVRebootDevice(&zone, kNode), kSuccess);
    const auto lines = node.Lines();
    EXPECT_EQ(Count(lines, "\"command\":3,\"name\":\"node\",\"data\":\"010000\""), 1u);
    EXPECT_EQ(Count(lines, "\"name\":\"reboot\""), 1u);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientNodes, ConfigurationFileZonesRefuseNodeCommands)
{
    uint32_t zone = OpenFileZone();
    EXPECT_EQ(Lib().CVRebootDevice(&zone, kNode), kUnsupported);
    EXPECT_EQ(Lib().VBICacheOperationRequest(&zone, kNode, 7, 0), kUnsupported);
    EXPECT_EQ(Lib().CVGetNodeAddresses(&zone, 19, nullptr, nullptr), kBadValue);
    EXPECT_EQ(Lib().CVGetNodes(&zone, 19, nullptr, 1), kBadValue);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// ---------------------------------------------------------------- virtual matrices

namespace {

// This value is written in place of a gain that the node refused to give. It tells a caller which
// channels failed when the return code of the whole dump does not.
constexpr uint32_t kGainPlaceholder = 0x8003;

// Waits until the journal holds `n` lines with `part` (requests that await no
// reply return before the node has logged them).
bool WaitForLines(const SerialNode& node, const std::string& part, size_t n)
{
    // At most 200 looks are taken with 10 ms between them. The condition is "at least n", so a
    // surplus of lines also ends the wait; a test that needs an exact number must count again
    // afterwards.
    for (int i = 0; i < 200; ++i) {
        if (Count(node.Lines(), part) >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(ClientSwitching, SwitchOnMatrixTwoReachesTheNodesSwitchLog)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    // Matrix 2 is reached at the group address 0x80000002, the matrix number added to 0x80000000.
    // The source comes before the destination in the arguments, and the line in the journal must
    // show 3 as the source and 5 as the destination.
    EXPECT_EQ(Lib().CVExecuteSwitch(&zone, 2, 3, 5), kSuccess);
    EXPECT_EQ(Count(node.Lines(), "\"destination\":\"0x80000002\",\"class\":1,\"service\":32,\"extended\":false,"
                                  "\"command\":0,\"name\":\"switch\",\"data\":\"0001000100030005\","
                                  "\"sources\":[3],\"destinations\":[5]"),
              1u);
    uint16_t status = 0;
    EXPECT_EQ(Lib().CVRequestStatus(&zone, 2, 5, &status), kSuccess);
    EXPECT_EQ(status, 3);
    // The VB form writes only on success: output 6 of matrix 1 was never switched.
    uint16_t vbStatus = 0x1234;
    EXPECT_EQ(Lib().VBIRequestStatus(&zone, 1, &vbStatus, 5), kSuccess);
    // 0xFFFF is the answer for an output without a source and a valid result, so the mark 0x1234
    // must be overwritten. Note the order of the arguments in this form: the pointer comes before
    // the output.
    EXPECT_EQ(vbStatus, 0xFFFF);

    uint16_t many[3] = {7, 8, 9};
    EXPECT_EQ(Lib().CVExecuteOneToMany(&zone, 2, 4, many, 3), kSuccess);
    uint16_t statuses[3] = {};
    EXPECT_EQ(Lib().CVRequestMultiStatus(&zone, 2, many, 3, statuses), kSuccess);
    EXPECT_EQ(statuses[0], 4);
    EXPECT_EQ(statuses[2], 4);

    // The global preset goes to every matrix, whatever matrix the caller has in mind.
    EXPECT_EQ(Lib().CVExecuteGlobalPreset(&zone, 4), kSuccess);
    // The global preset awaits no reply, so the call can return before the node has written its
    // journal. Counting at once would be a race; the wait comes first and the exact count follows
    // it.
    EXPECT_TRUE(WaitForLines(node, "\"destination\":\"0x80ffffff\"", 1));
    EXPECT_EQ(Count(node.Lines(), "\"command\":3,\"name\":\"global-preset\",\"data\":\"0004\""), 1u);
    EXPECT_EQ(Lib().CVExecuteGlobalPreset(&zone, 64), kBadValue);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// The switches go out one by one and only the code of the last one is returned. With destinations
// 5, 6, 7 the failure at 6 is followed by a good switch and the call reports success; with 5, 7, 6
// it fails. A caller who needs to know about each output has to ask for its status.
TEST(ClientSwitching, OneToOneSendsEverySwitchAndReturnsTheLastCode)
{
    SerialNode node;
    ASSERT_TRUE(node.process.Command("failswitch 6 2 9"));
    uint32_t zone = OpenZone(node.Method());
    const std::string aSwitch = "\"name\":\"switch\"";
    uint16_t sources[3] = {1, 2, 3};
    uint16_t middleFails[3] = {5, 6, 7}, lastFails[3] = {5, 7, 6};
    const struct {
        const char* what;
        uint16_t* destinations;
        uint16_t size;
        bool success;
        size_t switchesSent;
    } cases[] = {
        {"size 0 sends nothing", middleFails, 0, true, 0},
        {"a failure in the middle does not stop the later switches", middleFails, 3, true, 3},
        {"the last switch fails", lastFails, 3, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = Count(node.Lines(), aSwitch);
        const uint32_t r = Lib().CVExecuteOneToOne(&zone, 1, sources, c.destinations, c.size);
        EXPECT_EQ(r == kSuccess, c.success) << std::hex << r;
        EXPECT_EQ(Count(node.Lines(), aSwitch) - before, c.switchesSent);
    }
    uint16_t status = 0;
    EXPECT_EQ(Lib().CVRequestStatus(&zone, 1, 7, &status), kSuccess);
    // Output 7 took source 3 in the second row of the table, where it was the last destination.
    // The third row then sent source 2 to it, before the failing switch to output 6.
    EXPECT_EQ(status, 2);  // the switch after the failing one took effect
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// One-to-many goes out in requests of 31 destinations (the source takes the
// 32nd place); the first failing request ends it. Disconnect, preset and
// gain lists of more than 32 entries are refused whole, nothing sent, on the
// serial link as on a command-language one (ClientLinkTest.cpp).
TEST(ClientSwitching, ListsAtTheirEdgeSizes)
{
    SerialNode node;
    ASSERT_TRUE(node.process.Command("outputs 80"));
    uint32_t zone = OpenZone(node.Method());
    std::vector<uint16_t> list(80);
    // Each entry equals its position, so the destinations on a journal line show directly which
    // part of the list a request carried.
    for (uint16_t i = 0; i < 80; ++i) list[i] = i;
    const std::string aSwitch = "\"name\":\"switch\"";
    // The sizes lie on both sides of the limit of 31. For 31 and 62 the last request is full and
    // no empty one may follow; for 32 and 63 a further request carries the single destination that
    // is left.
    const struct {
        uint16_t count;
        size_t requests;
        const char* lastDestinations;
    } oneToMany[] = {
        {31, 1, "\"destinations\":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,"
                "29,30]"},
        {32, 2, "\"destinations\":[31]"},
        {62, 2, "\"destinations\":[31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,"
                "57,58,59,60,61]"},
        {63, 3, "\"destinations\":[62]"},
    };
    for (const auto& c : oneToMany) {
        SCOPED_TRACE(c.count);
        const size_t before = Count(node.Lines(), aSwitch);
        EXPECT_EQ(Lib().CVExecuteOneToMany(&zone, 1, 9, list.data(), c.count), kSuccess);
        const auto lines = node.Lines();
        EXPECT_EQ(Count(lines, aSwitch) - before, c.requests);
        EXPECT_NE(lines.back().find(c.lastDestinations), std::string::npos) << lines.back();
    }
    // Destination 40 lies in the second request of 80: it fails, the third is not sent.
    ASSERT_TRUE(node.process.Command("failswitch 40 2 9"));
    const size_t before = Count(node.Lines(), aSwitch);
    // The 80 destinations would make requests of 31, 31 and 18, and destination 40 falls into the
    // second, which covers 31 to 61. Source 5 is used here because the earlier calls routed 9; the
    // two status reads below can then tell old from new.
    EXPECT_NE(Lib().CVExecuteOneToMany(&zone, 1, 5, list.data(), 80), kSuccess);
    EXPECT_EQ(Count(node.Lines(), aSwitch) - before, 2u);
    uint16_t status = 0;
    EXPECT_EQ(Lib().CVRequestStatus(&zone, 1, 30, &status), kSuccess);
    EXPECT_EQ(status, 5);  // the request before the failing one took effect
    EXPECT_EQ(Lib().CVRequestStatus(&zone, 1, 62, &status), kSuccess);
    EXPECT_EQ(status, 9);  // the one after it was not sent

    uint32_t file = OpenFileZone();
    // The functions differ in their signatures, so each is wrapped to take a zone and a count. The
    // gain call takes its count as one byte; the largest size tried is 80, so nothing is lost in
    // the conversion.
    const std::vector<std::pair<const char*, std::function<uint32_t(uint32_t*, uint16_t)>>> countLists = {
        {"destination disconnect",
         [&](uint32_t* z, uint16_t n) { return Lib().CVExecuteDestinationDisconnect(z, 1, list.data(), n); }},
        {"source disconnect",
         [&](uint32_t* z, uint16_t n) { return Lib().CVExecuteSourceDisconnect(z, 1, list.data(), n); }},
        {"local presets", [&](uint32_t* z, uint16_t n) { return Lib().CVExecuteLocalPresets(z, 1, list.data(), n); }},
        {"set gain", [&](uint32_t* z, uint16_t n) { return Lib().CVExecuteSetGain(z, 1, list.data(), uint8_t(n), 1, 5); }},
    };
    // 32 entries are the most these requests carry, and they go out as a single request. From 33
    // on the list is not split as a one-to-many would be: the call fails and the node must see
    // nothing.
    const struct {
        uint16_t count;
        uint32_t code;
        size_t requests;
    } sizes[] = {{32, kSuccess, 1}, {33, kPacketOverflow, 0}, {35, kPacketOverflow, 0}, {80, kPacketOverflow, 0}};
    for (const auto& [what, call] : countLists) {
        for (const auto& c : sizes) {
            SCOPED_TRACE(std::string(what) + " of " + std::to_string(c.count));
            const size_t sent = node.Lines().size();
            EXPECT_EQ(call(&zone, c.count), c.code);
            // The growth of the whole journal is compared, not a count of one name, because the
            // four functions log under different names. It also shows that a refused list sent no
            // other kind of request.
            EXPECT_EQ(node.Lines().size() - sent, c.requests);
            // A configuration file refuses the request first, whatever its list.
            EXPECT_EQ(call(&file, c.count), kUnsupported);
        }
    }
    EXPECT_EQ(Lib().CVCommDestroy(&file), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientSwitching, DumpGainMarksFailedChannelsAndStopsAtATimeOut)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    // Channel c gets the setting 100 + c, so the four values 100 to 103 identify their channels in
    // the dumps that follow.
    for (uint16_t c = 0; c < 4; ++c) ASSERT_EQ(Lib().CVExecuteSetGain(&zone, 1, &c, 1, 0, uint16_t(100 + c)), kSuccess);

    ASSERT_TRUE(node.process.Command("failgain 2 2 9"));
    GuardedBuffer gains(4 * sizeof(uint16_t));
    // The dump asks channel by channel and returns the code of the last one. Channel 2 fails, the
    // loop goes on, and since channel 3 answers the result is success; only the placeholder at
    // index 2 shows the failure.
    EXPECT_EQ(Lib().CVRequestDumpGain(&zone, 1, 0, gains.as<uint16_t>(), 4), kSuccess);  // channel 3's code
    const uint16_t expected[4] = {100, 101, kGainPlaceholder, 103};
    EXPECT_EQ(std::memcmp(gains.data(), expected, sizeof expected), 0);
    EXPECT_TRUE(gains.GuardsIntact());

    // A silent channel is treated differently from a refusing one. Waiting for the time-out on
    // every remaining channel would add up, so the dump ends at the first: the two values before
    // it stay in the buffer, and from index 2 on nothing is written, not even a placeholder.
    ASSERT_TRUE(node.process.Command("failgain 2 silent"));
    GuardedBuffer timed(4 * sizeof(uint16_t));
    EXPECT_EQ(Lib().CVRequestDumpGain(&zone, 1, 0, timed.as<uint16_t>(), 4), kTimeout);
    EXPECT_EQ(timed.as<uint16_t>()[0], 100);
    EXPECT_EQ(timed.as<uint16_t>()[1], 101);
    EXPECT_TRUE(timed.UntouchedFrom(2 * sizeof(uint16_t)));
    EXPECT_TRUE(timed.GuardsIntact());
    // No channel after the time-out was asked.
    EXPECT_EQ(Count(node.Lines(), "\"name\":\"get-gain\",\"data\":\"000003\""), 1u);

    // The single read writes its local back whatever the code.
    uint16_t setting = 0x4242;
    EXPECT_EQ(Lib().CVRequestGainSetting(&zone, 1, 3, 0, &setting), kSuccess);
    EXPECT_EQ(setting, 103);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientSwitching, DumpStatusOfFortyOutputsInChunks)
{
    SerialNode node;
    ASSERT_TRUE(node.process.Command("outputs 40"));
    uint32_t zone = OpenZone(node.Method());
    std::vector<uint16_t> all(40);
    for (uint16_t i = 0; i < 40; ++i) all[i] = i;
    // All outputs first get source 9, then the first and the last get values of their own. A chunk
    // placed at the wrong offset would move the 12 or the 11, which equal values everywhere would
    // not reveal.
    ASSERT_EQ(Lib().CVExecuteOneToMany(&zone, 1, 9, all.data(), 40), kSuccess);
    const uint16_t first = 0;
    ASSERT_EQ(Lib().CVExecuteSwitch(&zone, 1, 11, 39), kSuccess);
    ASSERT_EQ(Lib().CVExecuteSwitch(&zone, 1, 12, first), kSuccess);

    const std::string chunk = "\"name\":\"system-attribute\"";
    // A chunk carries 31 outputs, so 40 outputs take two: 31 and 9. A room of 35 takes 31 and the
    // first 4 of the second chunk and reports an overflow. A room of 50 gets all 40 and an
    // underflow.
    const struct {
        uint16_t size;
        uint32_t code;
        size_t written;
        size_t chunks;
    } cases[] = {
        {35, kOverflow, 35, 2},
        {40, kSuccess, 40, 2},
        {50, kUnderflow, 40, 2},
        {31, kOverflow, 31, 2},  // a room filled by a full chunk asks whether more remain
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const size_t before = Count(node.Lines(), chunk);
        GuardedBuffer statuses(c.size * sizeof(uint16_t));
        EXPECT_EQ(Lib().CVRequestDumpStatus(&zone, 1, statuses.as<uint16_t>(), c.size), c.code);
        EXPECT_EQ(statuses.as<uint16_t>()[0], 12);
        for (size_t i = 1; i < c.written && i < 39; ++i) EXPECT_EQ(statuses.as<uint16_t>()[i], 9) << i;
        // The last output can be compared only where the room was large enough to receive it,
        // which is the case in the rows with 40 values written.
        if (c.written == 40) {
            EXPECT_EQ(statuses.as<uint16_t>()[39], 11);
        }
        EXPECT_TRUE(statuses.UntouchedFrom(c.written * sizeof(uint16_t)));
        EXPECT_TRUE(statuses.GuardsIntact());
        EXPECT_EQ(Count(node.Lines(), chunk) - before, c.chunks);
    }
    // 62 outputs: two full chunks fill a room of 62; the third asks for more and finds none.
    ASSERT_TRUE(node.process.Command("outputs 62"));
    GuardedBuffer exact(62 * sizeof(uint16_t));
    // Here the question for more finds nothing, so the result is a success, where the room of 31
    // out of 40 gave an overflow. Without that extra request both rooms would look the same to the
    // library: filled to the end by full chunks.
    EXPECT_EQ(Lib().CVRequestDumpStatus(&zone, 1, exact.as<uint16_t>(), 62), kSuccess);
    EXPECT_TRUE(exact.GuardsIntact());
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// An unknown handle makes the order of the checks visible: each row leaves out one required
// pointer, and a bad value means that the pointer was looked at before the zone. Where another
// pointer is needed as well, `one` or `length` supplies a valid one, so the row tests the pointer
// it names.
TEST(ClientSwitching, ArraysWithACountAreCheckedBeforeTheZone)
{
    uint32_t unknown = 0x9999;  // a zone lookup would say 0xFD0D0001
    uint16_t one = 1;
    uint8_t length = 2;
    const std::vector<std::pair<const char*, std::function<uint32_t()>>> cases = {
        {"one-to-one sources", [&] { return Lib().CVExecuteOneToOne(&unknown, 1, nullptr, &one, 1); }},
        {"one-to-one destinations", [&] { return Lib().CVExecuteOneToOne(&unknown, 1, &one, nullptr, 1); }},
        {"one-to-many", [&] { return Lib().CVExecuteOneToMany(&unknown, 1, 1, nullptr, 1); }},
        {"source disconnect", [&] { return Lib().CVExecuteSourceDisconnect(&unknown, 1, nullptr, 2); }},
        {"destination disconnect", [&] { return Lib().CVExecuteDestinationDisconnect(&unknown, 1, nullptr, 2); }},
        {"local presets", [&] { return Lib().CVExecuteLocalPresets(&unknown, 1, nullptr, 1); }},
        {"set gain", [&] { return Lib().CVExecuteSetGain(&unknown, 1, nullptr, 1, 0, 5); }},
        {"mute gain", [&] { return Lib().CVExecuteMuteGain(&unknown, 1, nullptr, 3, 0); }},
        {"set EQ", [&] { return Lib().CVExecuteSetEQValues(&unknown, 1, 0, 0, 1, nullptr, nullptr); }},
        {"get tone", [&] { return Lib().CVRequestGetToneValues(&unknown, 1, 0, 0, 1, nullptr, nullptr); }},
        {"set balance", [&] { return Lib().CVExecuteSetBalance(&unknown, 1, 0, 0, 2, nullptr); }},
        {"get balance room", [&] { return Lib().CVRequestGetBalance(&unknown, 1, 0, 0, &length, nullptr); }},
        {"get balance length", [&] { return Lib().CVRequestGetBalance(&unknown, 1, 0, 0, nullptr, nullptr); }},
        {"gain setting", [&] { return Lib().CVRequestGainSetting(&unknown, 1, 0, 0, nullptr); }},
        {"dump gain", [&] { return Lib().CVRequestDumpGain(&unknown, 1, 0, nullptr, 4); }},
        {"available presets", [&] { return Lib().CVRequestAvailableLocalPresets(&unknown, 1, nullptr, &one); }},
        {"status", [&] { return Lib().CVRequestStatus(&unknown, 1, 0, nullptr); }},
        {"VB status", [&] { return Lib().VBIRequestStatus(&unknown, 1, nullptr, 0); }},
        {"multi status", [&] { return Lib().CVRequestMultiStatus(&unknown, 1, &one, 1, nullptr); }},
        {"dump status", [&] { return Lib().CVRequestDumpStatus(&unknown, 1, nullptr, 40); }},
        {"message text", [&] { return Lib().CVSetMessageText(&unknown, kNode, nullptr, 1, 1); }},
        {"namespace text", [&] { return Lib().VBISetNamespaceElement(&unknown, kNode, 0, 1, 2, nullptr); }},
    };
    for (const auto& [what, call] : cases) EXPECT_EQ(call(), kBadValue) << what;
    // With a count of 0 no array is needed: the zone is looked up.
    EXPECT_EQ(Lib().CVExecuteOneToOne(&unknown, 1, nullptr, nullptr, 0), kCommFailure);
}

// The arrays, counts and texts are valid here, so no check of arguments can answer first and every
// row must end in the refusal. A new live function belongs in this table to show that it does not
// try to reach a node from a file zone.
TEST(ClientSwitching, ConfigurationFileZoneRefusesLiveFunctions)
{
    uint32_t zone = OpenFileZone();
    uint16_t channels[2] = {0, 1}, statuses[4] = {}, status = 0, count = 2;
    char text[] = "Studio A";
    const std::vector<std::pair<const char*, std::function<uint32_t()>>> cases = {
        {"switch", [&] { return Lib().CVExecuteSwitch(&zone, 2, 1, 2); }},
        {"one-to-all", [&] { return Lib().CVExecuteOneToAll(&zone, 1, 1); }},
        {"disconnect all", [&] { return Lib().CVExecuteDisconnectAll(&zone, 1); }},
        {"global preset", [&] { return Lib().CVExecuteGlobalPreset(&zone, 1); }},
        {"increment gain", [&] { return Lib().CVExecuteIncrementGain(&zone, 1, channels, 2, 0); }},
        {"status", [&] { return Lib().CVRequestStatus(&zone, 1, 0, &status); }},
        {"dump status", [&] { return Lib().CVRequestDumpStatus(&zone, 1, statuses, 4); }},
        {"available presets", [&] { return Lib().CVRequestAvailableLocalPresets(&zone, 1, statuses, &count); }},
        {"message text", [&] { return Lib().CVSetMessageText(&zone, kNode, "hi", 1, 1); }},
        {"fragmentation", [&] { return Lib().CVEnableFragmentation(&zone, kNode, 1); }},
        {"define global preset", [&] { return Lib().CVDefineGlobalPreset(&zone, 3); }},
        {"clear name space", [&] { return Lib().VBIClearAllNamespaceRequest(&zone, kNode); }},
        // No gate of its own; the file cannot carry it out.
        {"set name space element", [&] { return Lib().VBISetNamespaceElement(&zone, kNode, 0, 1, 2, text); }},
    };
    for (const auto& [what, call] : cases) EXPECT_EQ(call(), kUnsupported) << what;
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientSwitching, NodeConfigurationCommandsReachTheNode)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    EXPECT_EQ(Lib().CVSetMessageText(&zone, kNode, "Studio A", 2, 5), kSuccess);
    EXPECT_EQ(Lib().CVEnableFragmentation(&zone, kNode, 1), kSuccess);
    const auto lines = node.Lines();
    // Two commands were sent and two lines carry the node's own address. Both go to the node
    // directly and not to the group address of a matrix.
    EXPECT_EQ(Count(lines, "\"destination\":\"0x00123456\""), 2u);
    EXPECT_EQ(Count(lines, "53747564696f2041"), 1u);  // "Studio A" on the line
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// ---------------------------------------------------------------- model queries

namespace {

const std::string kThreeMatrices = std::string(TINDREL_TESTDATA_DIR) + "/zones/three_matrices.vorm";

uint32_t OpenThreeMatrices()
{
    CVCommMethod m{};
    m.utilityString = kThreeMatrices.c_str();
    return OpenZone(m);
}

// A row that is filled to its width has no terminator, so its length is searched within the width.
// Making a string from the bare pointer would read into the next row.
std::string Row(const char* row, size_t width) { return std::string(row, strnlen(row, width)); }

} // namespace

// The rule is the same for numbers, names, descriptions and whole records: as many entries as fit
// are copied in order. Three matrices into 2 places give an overflow, into 3 a success, into 5 an
// underflow with three entries. A room of 0 is an overflow, since entries exist that did not fit.
TEST(ClientModel, MatrixListsFollowTheListRule)
{
    uint32_t zone = OpenThreeMatrices();
    uint16_t count = 9;
    EXPECT_EQ(Lib().CVGetVMCount(&zone, &count), kSuccess);
    EXPECT_EQ(count, 3);

    const struct {
        uint16_t size;
        uint32_t code;
        size_t copied;
    } cases[] = {{2, kOverflow, 2}, {3, kSuccess, 3}, {5, kUnderflow, 3}, {0, kOverflow, 0}};
    const char* names[] = {"house", "auditorium", "spare"};
    const char* descriptions[] = {"House matrix", "Main hall", "No presets"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        GuardedBuffer numbers(c.size * sizeof(uint16_t));
        EXPECT_EQ(Lib().CVGetVMNumbers(&zone, numbers.as<uint16_t>(), c.size), c.code);
        for (size_t i = 0; i < c.copied; ++i) EXPECT_EQ(numbers.as<uint16_t>()[i], i + 1);
        EXPECT_TRUE(numbers.UntouchedFrom(c.copied * sizeof(uint16_t)));
        EXPECT_TRUE(numbers.GuardsIntact());

        // The buffers are sized from the row, 24 bytes for a name and 64 for a description, so a
        // copy that took one row too many would reach the guard bytes at once.
        GuardedBuffer nameRows(c.size * 24), descriptionRows(c.size * 64), records(c.size * sizeof(CVVirtualMatrix));
        EXPECT_EQ(Lib().CVGetVMNames(&zone, nameRows.as<CVNameRow24>(), c.size), c.code);
        EXPECT_EQ(Lib().CVGetVMDescriptions(&zone, descriptionRows.as<CVTextRow64>(), c.size), c.code);
        EXPECT_EQ(Lib().CVGetVMs(&zone, records.as<CVVirtualMatrix>(), c.size), c.code);
        for (size_t i = 0; i < c.copied; ++i) {
            EXPECT_EQ(Row(nameRows.as<CVNameRow24>()[i], 24), names[i]);
            EXPECT_EQ(Row(descriptionRows.as<CVTextRow64>()[i], 64), descriptions[i]);
            EXPECT_EQ(records.as<CVVirtualMatrix>()[i].number, i + 1);
        }
        EXPECT_TRUE(nameRows.UntouchedFrom(c.copied * 24) && descriptionRows.UntouchedFrom(c.copied * 64));
        EXPECT_TRUE(records.UntouchedFrom(c.copied * sizeof(CVVirtualMatrix)));
        EXPECT_TRUE(nameRows.GuardsIntact() && descriptionRows.GuardsIntact() && records.GuardsIntact());
    }
    EXPECT_EQ(Lib().CVGetVMNumbers(&zone, nullptr, 3), kBadValue);
    // Names refuse a null list even with a size of 0. The list of network cards accepts that
    // combination, so the rule for null lists cannot be carried from one function to the other.
    EXPECT_EQ(Lib().CVGetVMNames(&zone, nullptr, 0), kBadValue);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientModel, PresetListsOfAFileZone)
{
    uint32_t zone = OpenThreeMatrices();
    // Matrix 3 has no presets, and that is a success for every size, even where an empty list in a
    // room of 5 might be expected to give an underflow. Matrix 2 has two and follows the usual
    // rule. Matrix 9 does not exist and gets an error of its own.
    const struct {
        uint16_t vm;
        uint16_t size;
        uint32_t code;
        size_t copied;
    } cases[] = {
        {3, 0, kSuccess, 0}, {3, 1, kSuccess, 0}, {3, 5, kSuccess, 0},  // no presets: success whatever the size
        {2, 1, kOverflow, 1}, {2, 2, kSuccess, 2}, {2, 3, kUnderflow, 2},
        {9, 2, 0xFD070001, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.vm) + "/" + std::to_string(c.size));
        GuardedBuffer numbers(c.size * sizeof(uint16_t));
        EXPECT_EQ(Lib().CVGetLPNumbers(&zone, c.vm, numbers.as<uint16_t>(), c.size), c.code);
        for (size_t i = 0; i < c.copied; ++i) EXPECT_EQ(numbers.as<uint16_t>()[i], i);
        EXPECT_TRUE(numbers.UntouchedFrom(c.copied * sizeof(uint16_t)));
        EXPECT_TRUE(numbers.GuardsIntact());
    }
    // Names and descriptions of the presets of matrix 2, rows never overrun.
    GuardedBuffer names(1 * 24), descriptions(3 * 64);
    EXPECT_EQ(Lib().CVGetLPNames(&zone, 2, names.as<CVNameRow24>(), 1), kOverflow);
    EXPECT_EQ(Row(names.as<CVNameRow24>()[0], 24), "show");
    EXPECT_TRUE(names.GuardsIntact());
    // The descriptions report success with room for three and two presets present, while the
    // numbers above gave an underflow for the same case. The spare row must stay untouched, since
    // the code does not point it out.
    EXPECT_EQ(Lib().CVGetLPDescriptions(&zone, 2, descriptions.as<CVTextRow64>(), 3), kSuccess);
    EXPECT_EQ(Row(descriptions.as<CVTextRow64>()[0], 64), "Show");
    EXPECT_EQ(Row(descriptions.as<CVTextRow64>()[1], 64), "Dark");
    EXPECT_TRUE(descriptions.UntouchedFrom(2 * 64));
    EXPECT_TRUE(descriptions.GuardsIntact());

    CVLocalPreset preset{};
    EXPECT_EQ(Lib().CVGetSingleLP(&zone, 2, 0, &preset), kSuccess);
    EXPECT_EQ(preset.switchCount, 2);
    uint16_t switches = 0;
    EXPECT_EQ(Lib().CVGetLPSwitchSize(&zone, 2, 1, &switches), kSuccess);
    EXPECT_EQ(switches, 1);
    // A missing preset and a missing matrix have different codes: preset 7 of matrix 2 gives the
    // one ending in 0D, and matrix 9 the one ending in 01.
    EXPECT_EQ(Lib().CVGetLPSwitchSize(&zone, 2, 7, &switches), 0xFD07000D);
    EXPECT_EQ(Lib().CVGetSingleLP(&zone, 9, 0, &preset), 0xFD070001);

    // Contents: one pair of room for two switches.
    GuardedBuffer inputs(sizeof(uint16_t)), outputs(sizeof(uint16_t));
    // The one count limits both arrays, inputs and outputs, which are filled in step. With room
    // for one of the two switches, each array gets its first entry and the call reports an
    // overflow.
    uint16_t pairs = 1;
    EXPECT_EQ(Lib().CVGetSingleLPContents(&zone, 2, 0, inputs.as<uint16_t>(), outputs.as<uint16_t>(), &pairs),
              kOverflow);
    EXPECT_EQ(inputs.as<uint16_t>()[0], 0);
    EXPECT_EQ(outputs.as<uint16_t>()[0], 0);
    EXPECT_TRUE(inputs.GuardsIntact() && outputs.GuardsIntact());

    // Preset 1 of matrix 2, "dark" / "Dark": a room of 0 asks for the length
    // alone (no buffer needed, nothing written).
    const struct {
        bool name;
        uint16_t room;
        const char* written;  // null: nothing
    } texts[] = {{true, 8, "dark"}, {true, 2, "da"}, {true, 0, nullptr}, {false, 8, "Dark"}, {false, 0, nullptr}};
    for (const auto& t : texts) {
        SCOPED_TRACE(std::string(t.name ? "name " : "description ") + std::to_string(t.room));
        GuardedBuffer buffer(t.room);
        uint16_t size = t.room;
        // For a room of 0 the pointer is really null, so a write of even a terminator would crash
        // the test instead of going unseen.
        char* into = t.room > 0 ? buffer.text() : nullptr;
        EXPECT_EQ(t.name ? Lib().VBIGetSingleLPName(&zone, 2, 1, into, &size)
                         : Lib().VBIGetSingleLPDescription(&zone, 2, 1, into, &size),
                  kSuccess);
        // The size comes back as the full length of 4 for every room, also when the text was cut.
        // That lets a caller ask first with 0 and then provide enough space.
        EXPECT_EQ(size, 4);
        const size_t n = t.written != nullptr ? std::strlen(t.written) : 0;
        EXPECT_EQ(std::string(buffer.text(), n), t.written != nullptr ? t.written : "");
        // A zero is added only when there is a byte left for it. "dark" in a room of 8 uses five
        // bytes, while "da" in a room of 2 fills it and has no terminator, so a caller must go by
        // the size.
        EXPECT_TRUE(buffer.UntouchedFrom(n + (n < t.room ? 1 : 0)));
        EXPECT_TRUE(buffer.GuardsIntact());
    }
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientModel, SingleMatrixTextsAndChannels)
{
    uint32_t zone = OpenThreeMatrices();
    // A ten-letter name into 4, 10 and 11 bytes: the full length comes back.
    // Size 0 asks for the length alone: no buffer needed, nothing written.
    const struct {
        uint16_t size;
        size_t written;
        bool terminated;
    } sizes[] = {{0, 0, false}, {4, 4, false}, {10, 10, false}, {11, 10, true}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        GuardedBuffer buffer(c.size);
        // The return value is the length of the name, 10, for every size, and no separate variable
        // is needed. A room of 10 takes the letters and leaves no space for a zero; 11 is the
        // first size that gives a terminated text.
        EXPECT_EQ(Lib().VBIGetSingleVMName(&zone, 2, c.size > 0 ? buffer.text() : nullptr, c.size), 10);
        EXPECT_EQ(std::string(buffer.text(), c.written), std::string("auditorium", c.written));
        if (c.terminated) {
            EXPECT_EQ(buffer.text()[c.written], '\0');
        }
        EXPECT_TRUE(buffer.UntouchedFrom(c.written + (c.terminated ? 1 : 0)));
        EXPECT_TRUE(buffer.GuardsIntact());
    }
    char scratch[4];
    // Errors come back through the same integer as the length. As a signed number such a code is
    // negative, so a caller can tell it from a length; the cast makes it comparable with the
    // written code.
    EXPECT_EQ(uint32_t(Lib().VBIGetSingleVMName(&zone, 9, scratch, 4)), 0xFD070001);
    GuardedBuffer description(64);
    const int descriptionLength = Lib().VBIGetSingleVMDescription(&zone, 2, description.text(), 64);
    EXPECT_GT(descriptionLength, 0);
    EXPECT_EQ(Lib().VBIGetSingleVMDescription(&zone, 2, nullptr, 0), descriptionLength);

    uint16_t ins = 0, outs = 0, presets = 9;
    EXPECT_EQ(Lib().VBIGetSingleVM(&zone, 3, &ins, &outs, &presets), kSuccess);
    EXPECT_EQ(ins, 1);
    EXPECT_EQ(outs, 1);
    EXPECT_EQ(presets, 0);

    // Channels count from 0: matrix 2 has sources 0 to 2.
    CVVirtualChannel channel{};
    // The last argument is the direction, 0 for sources and 1 for destinations, and each direction
    // counts from 0 on its own. Matrix 2 has three sources and one destination, so source 3 and
    // destination 1 are the first that do not exist.
    EXPECT_EQ(Lib().CVGetSingleVC(&zone, 2, 2, &channel, 0), kSuccess);
    EXPECT_EQ(Lib().CVGetSingleVC(&zone, 2, 3, &channel, 0), 0xFD070003);
    EXPECT_EQ(Lib().CVGetSingleVC(&zone, 2, 1, &channel, 1), 0xFD070003);
    CVVirtualChannel vb{};
    // The VB form takes the number and the direction from the record itself, so both must be set
    // before the call. The same record then receives the rest.
    vb.number = 0;
    vb.direction = 1;
    EXPECT_EQ(Lib().VBIGetSingleVC(&zone, 2, &vb), kSuccess);
    EXPECT_EQ(Row(vb.name, 24), "hall");

    // Both directions: three sources, then the destination.
    GuardedBuffer rows(4 * 24);
    // Direction 2 asks for both kinds in one list, sources first. The fourth row is therefore the
    // destination, with no mark in a list of names to tell where the sources end.
    EXPECT_EQ(Lib().CVGetVCNames(&zone, 2, 2, rows.as<CVNameRow24>(), 4), kSuccess);
    EXPECT_EQ(Row(rows.as<CVNameRow24>()[3], 24), "hall");
    EXPECT_TRUE(rows.GuardsIntact());
    GuardedBuffer short2(2 * sizeof(CVVirtualChannel));
    EXPECT_EQ(Lib().CVGetVCs(&zone, 2, 2, short2.as<CVVirtualChannel>(), 2), kOverflow);
    EXPECT_TRUE(short2.GuardsIntact());
    // Direction 3 does not exist and is refused as a bad value, where a wrong channel number gave
    // a code of its own above.
    EXPECT_EQ(Lib().CVGetVCs(&zone, 2, 3, short2.as<CVVirtualChannel>(), 2), kBadValue);

    // The name-space text never passes 64 bytes.
    GuardedBuffer text(64);
    EXPECT_EQ(Lib().CVGetNamespaceElement(&zone, 0, 1, 2, 0, text.text()), kSuccess);
    EXPECT_STREQ(text.text(), "hall");
    EXPECT_TRUE(text.GuardsIntact());
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientModel, NullListsAreRefusedBeforeTheZone)
{
    // Checked before the zone: a null list.
    EXPECT_EQ(Lib().CVGetLPNames(nullptr, 1, nullptr, 2), kBadValue);
    // No default zone is open at this point, so a null zone pointer could not be resolved. The bad
    // value shows that the list was checked first.
    EXPECT_EQ(Lib().CVGetVCs(nullptr, 1, 0, nullptr, 2), kBadValue);
}

// ---------------------------------------------------------------- callbacks

namespace {

// What one callback saw, filled on the library's delivery thread.
struct Seen {
    // The mutex guards the members below it, since the library's thread adds to them while the
    // test's thread waits or counts. Some tests read the vectors directly; they do that once the
    // expected number of calls has arrived and no more are due.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint16_t> sources;
    std::vector<uint32_t> dataTypes;
    std::thread::id thread;
    size_t calls = 0;

    // The inner block releases the lock before the waiting thread is notified, so that thread does
    // not wake up only to wait for the mutex. Because the count changes under the lock, a wait
    // that is about to begin cannot miss it.
    void Add(uint16_t source, uint32_t dataType)
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            sources.push_back(source);
            dataTypes.push_back(dataType);
            thread = std::this_thread::get_id();
            ++calls;
        }
        changed.notify_all();
    }
    // The condition is the total since the last reset, not the number of new calls. Calls that
    // came before the wait started are included, so a test may send its events first and wait
    // afterwards. The result is false when the time ran out.
    bool WaitFor(size_t n, std::chrono::milliseconds within = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, within, [&] { return calls >= n; });
    }
    size_t Calls()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return calls;
    }
    // The thread's ID is left as it was. A test resets before it registers its callback, or
    // between rounds when the expected events have arrived; a late event from before would count
    // towards the new round.
    void Reset()
    {
        std::lock_guard<std::mutex> hold(mutex);
        sources.clear();
        dataTypes.clear();
        calls = 0;
    }
};

// The callbacks are plain function pointers and get only the record, with no pointer of the
// client's own to pass along. Their results must therefore go to globals, which is also why each
// test has to reset the ones it uses.
Seen gStatus, gData, gRefusing, gThrowing, gSlow;
// These two are polled or read without the mutex of Seen, so they have to be atomic.
std::atomic<bool> gSlowInside{false}, gSlowDone{false};

bool OnStatus(const CVAsyncUpdate* u)
{
    gStatus.Add(u->inputCount > 0 ? u->inputs[0] : 0xFFFF, 0);
    return true;
}
bool OnData(const CVAsyncData* d)
{
    const auto* u = static_cast<const CVAsyncUpdate*>(d->data);
    // The data pointer is an update only when the type is 0. The type is tested first and the rest
    // of the condition is skipped otherwise, so the cast pointer is not followed for an error
    // report, which is noted as 0xFFFF.
    gData.Add(d->dataType == 0 && u->inputCount > 0 ? u->inputs[0] : 0xFFFF, d->dataType);
    return true;
}
// Returning false tells the library to stop calling this callback. The call is counted before
// that, so a second count would show that the answer was ignored.
bool Refusing(const CVAsyncUpdate* u)
{
    gRefusing.Add(u->inputs[0], 0);
    return false;
}
bool Throwing(const CVAsyncUpdate* u)
{
    gThrowing.Add(u->inputs[0], 0);
    // The exception leaves the client's function and has to be caught inside the library, on its
    // delivery thread; otherwise the process would end. It must have the same effect as returning
    // false.
    throw std::runtime_error("client failure");
}
bool Slow(const CVAsyncUpdate* u)
{
    // The order of the steps matters to the test: the first flag says that the delivery has begun,
    // the second is set last. A removal that returns while the second is still false did not wait
    // for the call in progress.
    gSlowInside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    gSlow.Add(u->inputs[0], 0);
    gSlowDone = true;
    return true;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// These macros are set by GCC when it builds with the address or thread sanitizer. The flag
// switches off the comparison of memory use and nothing else.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

long ResidentKilobytes() { return client::StatusKilobytes("VmRSS"); }

} // namespace

TEST(ClientCallbacks, RegistrationChecksAndGates)
{
    uint32_t unknown = 0x9999;
    // Address 0 names no matrix and a missing callback gives nothing to call; both are refused
    // with the same code before the handle is looked up. With both arguments valid, the fourth
    // call gets as far as the zone and reports its absence.
    EXPECT_EQ(Lib().CVRegisterAsyncStatusCallback(&unknown, 0, OnStatus), 0xFD0D000B);  // before the zone
    EXPECT_EQ(Lib().CVRegisterAsyncCallback(&unknown, 0x80000001, nullptr), 0xFD0D000B);
    EXPECT_EQ(Lib().CVRemoveAsyncStatusCallback(&unknown, 0, OnStatus), 0xFD0D000B);
    EXPECT_EQ(Lib().CVRegisterAsyncStatusCallback(&unknown, 0x80000001, OnStatus), kCommFailure);
    uint32_t file = OpenFileZone();
    EXPECT_EQ(Lib().VBIRegisterAsyncStatusCallback(&file, 1, OnStatus), kUnsupported);
    EXPECT_EQ(Lib().CVRemoveAsyncCallback(&file, 0x80000001, OnData), kUnsupported);
    EXPECT_EQ(Lib().CVCommDestroy(&file), kSuccess);

    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    // vm 0 is a matrix like any other: 0x80000000 is registered, not refused.
    EXPECT_EQ(Lib().VBIRegisterAsyncStatusCallback(&zone, 0, OnStatus), kSuccess);
    EXPECT_EQ(Lib().CVRemoveAsyncStatusCallback(&zone, 0x80000000, OnStatus), kSuccess);
    EXPECT_EQ(Lib().CVRemoveAsyncStatusCallback(&zone, 0x80000000, OnStatus), kSuccess);  // not there: fine
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientCallbacks, NodeEventsReachTheCallbacksOnTheDeliveryThread)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    gStatus.Reset();
    gData.Reset();
    // The VB functions take the number of the matrix, while the others take its group address.
    // Registering for matrix 1 here and removing at 0x80000001 below concern the same monitor.
    ASSERT_EQ(Lib().VBIRegisterAsyncStatusCallback(&zone, 1, OnStatus), kSuccess);
    ASSERT_EQ(Lib().VBIRegisterAsyncCallback(&zone, 1, OnData), kSuccess);

    // An error report between two switches: the data callback sees all three,
    // the status callback only the switches, and stays enabled.
    ASSERT_TRUE(node.process.Command("emit 1 1"));
    ASSERT_TRUE(node.process.Command("emiterror 1 2 9"));
    ASSERT_TRUE(node.process.Command("emit 1 1 short"));
    ASSERT_TRUE(gData.WaitFor(3));
    ASSERT_TRUE(gStatus.WaitFor(2));
    // The exact sequence is compared, so the error report must arrive between the two switches and
    // in that order. The sources are both 0 because each emit command starts counting again from
    // 0.
    EXPECT_EQ(gData.dataTypes, (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(gStatus.sources, (std::vector<uint16_t>{0, 0}));
    EXPECT_NE(gStatus.thread, std::this_thread::get_id());
    EXPECT_NE(gData.thread, std::this_thread::get_id());

    // After removal: no further call, while the other registration goes on.
    EXPECT_EQ(Lib().CVRemoveAsyncStatusCallback(&zone, 0x80000001, OnStatus), kSuccess);
    ASSERT_TRUE(node.process.Command("emit 1 2"));
    // The data callback still gets both new events, which brings its total from 3 to 5. Waiting
    // for it shows that the events went through the delivery, so the unchanged count of the
    // removed callback does not rest on a mere pause.
    ASSERT_TRUE(gData.WaitFor(5));
    EXPECT_EQ(gStatus.Calls(), 2u);
    EXPECT_EQ(Lib().CVRemoveAsyncCallback(&zone, 0x80000001, OnData), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientCallbacks, ACallbackThatRefusesOrThrowsSeesOnlyTheFirstEvent)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    gStatus.Reset();
    gRefusing.Reset();
    gThrowing.Reset();
    // The order of registration is the order of the calls, and the two callbacks that fail come
    // first. The one that counts to three comes after them, so it also shows that a refusal or an
    // exception does not keep an event from the callbacks behind it.
    ASSERT_EQ(Lib().VBIRegisterAsyncStatusCallback(&zone, 1, Refusing), kSuccess);
    ASSERT_EQ(Lib().VBIRegisterAsyncStatusCallback(&zone, 1, Throwing), kSuccess);
    ASSERT_EQ(Lib().VBIRegisterAsyncStatusCallback(&zone, 1, OnStatus), kSuccess);  // the witness, called last
    ASSERT_TRUE(node.process.Command("emit 1 3"));
    ASSERT_TRUE(gStatus.WaitFor(3));
    EXPECT_EQ(gRefusing.Calls(), 1u);
    EXPECT_EQ(gThrowing.Calls(), 1u);
    // Registering the same callback again enables it.
    ASSERT_EQ(Lib().VBIRegisterAsyncStatusCallback(&zone, 1, Refusing), kSuccess);
    ASSERT_TRUE(node.process.Command("emit 1 1"));
    ASSERT_TRUE(gStatus.WaitFor(4));
    EXPECT_EQ(gRefusing.Calls(), 2u);
    // The fourth event reaches the one that was registered again, raising its count to 2. The
    // throwing one was not, and stays at 1: enabling one callback does not enable its neighbours.
    EXPECT_EQ(gThrowing.Calls(), 1u);
    for (auto cb : {Refusing, Throwing, OnStatus}) Lib().CVRemoveAsyncStatusCallback(&zone, 0x80000001, cb);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientCallbacks, RemovalWaitsForTheDeliveryInProgress)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    gSlow.Reset();
    gSlowInside = false;
    gSlowDone = false;
    ASSERT_EQ(Lib().VBIRegisterAsyncStatusCallback(&zone, 1, Slow), kSuccess);
    // Two events are sent so that one is waiting while the first is being handled. A single event
    // would not show whether the removal also discards what is already queued.
    ASSERT_TRUE(node.process.Command("emit 1 2"));
    // The removal must start while the callback is running, so the test waits for the flag, for 5
    // s at the most. The callback then still has most of its 300 ms to go.
    for (int i = 0; i < 1000 && !gSlowInside; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(gSlowInside);
    EXPECT_EQ(Lib().CVRemoveAsyncStatusCallback(&zone, 0x80000001, Slow), kSuccess);
    // The removal returned only after the call in progress ended, and the
    // second event (already on its way) is never delivered.
    EXPECT_TRUE(gSlowDone);
    // This pause is more than twice the 300 ms that the callback takes. A second delivery, if it
    // wrongly happened, would have ended and been counted by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(gSlow.Calls(), 1u);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientCallbacks, AThousandEventsArriveInOrderWithFlatMemory)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    ASSERT_EQ(Lib().VBIRegisterAsyncStatusCallback(&zone, 1, OnStatus), kSuccess);
    long afterFirst = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        gStatus.Reset();
        ASSERT_TRUE(node.process.Command("emit 1 1000"));
        ASSERT_TRUE(gStatus.WaitFor(1000, std::chrono::seconds(60))) << gStatus.Calls() << " arrived";
        std::vector<uint16_t> expected(1000);
        for (uint16_t i = 0; i < 1000; ++i) expected[i] = i;
        // Comparing the whole sequence 0 to 999 finds a lost, doubled or swapped event, none of
        // which a count of 1000 alone would rule out.
        EXPECT_EQ(gStatus.sources, expected);
        // The base is taken after the first round, when buffers and queues have reached their
        // working size. Measured from the start, that one-time growth would look like a leak.
        if (round == 0) afterFirst = ResidentKilobytes();
    }
    // Two more rounds of 1000 add no memory that stays (queues drain, records
    // are freed). Under a sanitizer freed memory is held back on purpose;
    // its leak check stands in for this one there.
    if (!kSanitized) {
        // Two rounds bring 2000 records of 800 bytes, about 1560 kilobytes. If the library kept
        // them, the growth would pass the limit of 1024.
        EXPECT_LT(ResidentKilobytes() - afterFirst, 1024);
    }
    EXPECT_EQ(Lib().CVRemoveAsyncStatusCallback(&zone, 0x80000001, OnStatus), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// ---------------------------------------------------------------- publish service and resource IDs

TEST(ClientPublish, AnswersChangeOnlyTheFieldsTheirCodesCarry)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    const uint32_t kLease = 0x0002000B, kVerbosity = 0x0002000E, kInterval = 0x0002000F,
                   kUnavailable = 0x0002000C;

    // Granted: both fields.
    uint32_t rid = 0x11111111;
    uint16_t lease = 30;
    EXPECT_EQ(Lib().CVGetResourceID(&zone, kNode, &rid, &lease, 1), kSuccess);
    EXPECT_EQ(rid, 0x00A1B2C3u);
    EXPECT_EQ(lease, 30);
    EXPECT_EQ(Count(node.Lines(), "\"name\":\"get-rid\",\"data\":\"001e01\""), 1u);

    // The second and third number of the command return as the two halves of the code: 2 and 11
    // become 0x0002000B. Bytes after them are the value offered by the node, here 0005 for a lease
    // of 5. When the code carries no value, both fields keep what the caller put in.
    const struct {
        const char* answer;
        uint32_t code;
        uint32_t rid;
        uint16_t lease;
    } rids[] = {
        {"coreanswer 18 2 11 0005", kLease, 0x11111111, 5},     // only the lease the node offers
        {"coreanswer 18 2 12", kUnavailable, 0x11111111, 30},    // nothing
    };
    for (const auto& c : rids) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(node.process.Command(c.answer));
        uint32_t id = 0x11111111;
        uint16_t asked = 30;
        EXPECT_EQ(Lib().CVGetResourceID(&zone, kNode, &id, &asked, 0), c.code);
        EXPECT_EQ(id, c.rid);
        EXPECT_EQ(asked, c.lease);
    }
    uint16_t refreshed = 60;
    EXPECT_EQ(Lib().CVRefreshResourceID(&zone, kNode, 0x00A1B2C3, &refreshed), kSuccess);
    EXPECT_EQ(refreshed, 60);
    EXPECT_EQ(Lib().CVReleaseResourceID(&zone, kNode, 0x00A1B2C3), kSuccess);
    EXPECT_EQ(Count(node.Lines(), "\"name\":\"release-rid\",\"data\":\"00a1b2c3\""), 1u);

    // The first row has no command and lets the node echo the request. In the others the value
    // after the code belongs to a single field: 07 is a verbosity, 000007d0 an interval of 2000. A
    // library that wrote both fields on any answer would fail in the rows with one or none.
    const struct {
        const char* answer;
        uint32_t code;
        uint8_t verbosity;
        uint32_t interval;
    } publish[] = {
        {nullptr, kSuccess, 3, 1000},                               // echoed: both
        {"coreanswer 21 2 14 07", kVerbosity, 7, 1000},             // only the verbosity
        {"coreanswer 21 2 15 000007d0", kInterval, 3, 2000},        // only the interval
        {"coreanswer 21 2 18", 0x00020012, 3, 1000},                // neither
    };
    for (const auto& c : publish) {
        SCOPED_TRACE(c.answer != nullptr ? c.answer : "echo");
        if (c.answer != nullptr) {
            ASSERT_TRUE(node.process.Command(c.answer));
        }
        // The two variables are both input and output, so they are set again for each row. Values
        // changed by the row before would otherwise be sent as the next request.
        uint8_t verbosity = 3;
        uint32_t interval = 1000;
        EXPECT_EQ(Lib().CVRegisterPublishID(&zone, kNode, 0x42, 9, &verbosity, &interval), c.code);
        EXPECT_EQ(verbosity, c.verbosity);
        EXPECT_EQ(interval, c.interval);
    }
    EXPECT_EQ(Lib().CVUnRegisterPublishID(&zone, kNode, 0x42, 9), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

TEST(ClientPublish, PublishedTextsAndDiagnostics)
{
    SerialNode node;
    uint32_t zone = OpenZone(node.Method());
    // "SimNode publish": 15 characters and the zero the node sends with them.
    const struct {
        uint16_t room;
        uint32_t code;
        uint16_t length;
        const char* text;
    } rooms[] = {{8, kOverflow, 8, "SimNode"}, {64, kUnderflow, 16, "SimNode publish"}};
    for (const auto& c : rooms) {
        SCOPED_TRACE(c.room);
        GuardedBuffer text(c.room);
        uint16_t length = c.room;
        EXPECT_EQ(Lib().CVPublishInfo(&zone, kNode, 5, text.text(), &length), c.code);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(std::string(text.text()), c.text);
        EXPECT_TRUE(text.GuardsIntact());
    }
    GuardedBuffer diagnostic(16);
    uint16_t length = 16;
    const uint32_t r = Lib().CVPublishDiagnostic(&zone, kNode, 5, 2, diagnostic.text(), &length);
    EXPECT_TRUE(r == kSuccess || r == kUnderflow) << std::hex << r;
    EXPECT_EQ(std::string(diagnostic.text(), 4), "diag");
    EXPECT_TRUE(diagnostic.GuardsIntact());

    // A diagnostic sent to the node: one part (index 1 of 1) with id 7, level
    // 2, the text and a zero. The text ends at its terminator or at the
    // length, whichever comes first; nothing past either is read (the texts
    // are heap copies of exactly their bytes, so a read past them shows
    // under the address sanitizer).
    const struct {
        std::string text;  // with its terminator
        uint16_t length;
        const char* part;  // code 11, its length, id, level, index 1 of 1, text, zero
    } diagnostics[] = {
        {"hello", 5, "000b0b0007020101" "68656c6c6f00"},
        {"hello", 3, "000b090007020101" "68656c00"},
        {"abc", 100, "000b090007020101" "61626300"},
        {"", 40, "000b060007020101" "00"},
    };
    size_t events = 0;
    for (const auto& d : diagnostics) {
        SCOPED_TRACE(d.part);
        std::unique_ptr<char[]> text(new char[d.text.size() + 1]);
        std::memcpy(text.get(), d.text.c_str(), d.text.size() + 1);
        EXPECT_EQ(Lib().SendPublishDiagnostic(&zone, kNode, 7, 2, text.get(), d.length), kSuccess);
        events += 1;
        // The call does not wait for an answer, so the journal may lag behind it. The expected
        // number of events grows by one with each row, because the lines of the earlier rows
        // remain in the file.
        EXPECT_TRUE(WaitForLines(node, "\"name\":\"event\"", events));
        EXPECT_EQ(Count(node.Lines(), d.part), 1u);
    }
    // One part each: no text ran on.
    EXPECT_EQ(Count(node.Lines(), "\"name\":\"event\""), events);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);

    uint32_t file = OpenFileZone();
    uint32_t rid = 0;
    uint16_t lease = 1;
    EXPECT_EQ(Lib().CVGetResourceID(&file, kNode, &rid, &lease, 0), kUnsupported);
    EXPECT_EQ(Lib().SendPublishDiagnostic(&file, kNode, 7, 2, "hello", 5), kUnsupported);
    // A null place for the ID is a bad value even on a zone from a file, which refused the same
    // call just above with a valid pointer.
    EXPECT_EQ(Lib().CVGetResourceID(&file, kNode, nullptr, &lease, 0), kBadValue);
    EXPECT_EQ(Lib().CVCommDestroy(&file), kSuccess);
}

TEST(ClientModel, LiveMatricesFromTheNode)
{
    SerialNode node;
    // The node gets matrices 1 and 3, leaving a gap at 2. The numbers listed must be those the
    // node reports and not positions in the list, which the file with its matrices 1, 2, 3 could
    // not show.
    ASSERT_TRUE(node.process.Command("matrix 1 8 4 3 studio"));
    ASSERT_TRUE(node.process.Command("matrix 3 2 2 0 auditorium"));
    uint32_t zone = OpenZone(node.Method());

    GuardedBuffer numbers(3 * sizeof(uint16_t));
    EXPECT_EQ(Lib().CVGetVMNumbers(&zone, numbers.as<uint16_t>(), 3), kUnderflow);
    EXPECT_EQ(numbers.as<uint16_t>()[0], 1);
    EXPECT_EQ(numbers.as<uint16_t>()[1], 3);
    EXPECT_TRUE(numbers.UntouchedFrom(2 * sizeof(uint16_t)) && numbers.GuardsIntact());

    uint16_t ins = 0, outs = 0, presets = 0;
    EXPECT_EQ(Lib().VBIGetSingleVM(&zone, 1, &ins, &outs, &presets), kSuccess);
    EXPECT_EQ(ins, 8);
    EXPECT_EQ(outs, 4);
    EXPECT_EQ(presets, 3);
    GuardedBuffer name(4);
    // The live model follows the same text rule as the one from a file: the full length of 10 is
    // returned, four letters are written, and there is no terminator because no byte was left for
    // it.
    EXPECT_EQ(Lib().VBIGetSingleVMName(&zone, 3, name.text(), 4), 10);
    EXPECT_EQ(std::string(name.text(), 4), "audi");
    EXPECT_TRUE(name.GuardsIntact());
    GuardedBuffer description(64);
    EXPECT_EQ(Lib().VBIGetSingleVMDescription(&zone, 1, description.text(), 64), 12);
    EXPECT_STREQ(description.text(), "About studio");

    GuardedBuffer lps(2 * sizeof(uint16_t));
    // Matrix 1 was announced with three presets, so two places give an overflow, and the second
    // number is 1 because presets count from 0.
    EXPECT_EQ(Lib().CVGetLPNumbers(&zone, 1, lps.as<uint16_t>(), 2), kOverflow);
    EXPECT_EQ(lps.as<uint16_t>()[1], 1);
    EXPECT_TRUE(lps.GuardsIntact());
    uint16_t none[1];
    EXPECT_EQ(Lib().CVGetLPNumbers(&zone, 3, none, 1), kSuccess);  // no presets
    EXPECT_EQ(Lib().CVGetLPNumbers(&zone, 9, none, 1), 0xFD070001);

    // A matrix's name space is asked at its group address.
    GuardedBuffer text(64);
    EXPECT_EQ(Lib().VBIGetVMNamespaceElement(&zone, 3, 0, 3, 1, text.text()), kSuccess);
    EXPECT_STREQ(text.text(), "ns 0 3 1");
    EXPECT_TRUE(text.GuardsIntact());
    EXPECT_EQ(Count(node.Lines(), "\"destination\":\"0x80000003\",\"class\":1,\"service\":32,\"extended\":false,"
                                  "\"command\":15"),
              1u);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// ---------------------------------------------------------------- handles

TEST(ClientHandles, ADestroyedZonesHandleIsNeverHandedOutAgain)
{
    // Open A and B, destroy B, open C: C gets a handle of its own, and the
    // copy of B's handle a client kept reaches no zone.
    uint32_t a = OpenFileZone();  // two matrices
    CVCommMethod three{};
    three.utilityString = kThreeMatrices.c_str();
    uint32_t b = OpenZone(three);
    // The copy plays the part of a client that kept a handle too long. If the library gave the
    // number to the next zone, this copy would silently work on that zone.
    const uint32_t keptB = b;
    ASSERT_EQ(Lib().CVCommDestroy(&b), kSuccess);
    uint32_t c = OpenZone(three);  // three matrices
    EXPECT_NE(c, keptB);
    EXPECT_NE(c, a);

    // All four handles must fail alike, whether the zone once existed or not. One past the newest
    // handle is included because it will be issued next; zero because it is what a client's unset
    // variable holds.
    const struct {
        const char* what;
        uint32_t handle;
    } rows[] = {{"destroyed", keptB}, {"never issued", c + 1}, {"far off", 0x7FFF1234}, {"zero", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        uint32_t handle = row.handle;
        uint16_t count = 0;
        EXPECT_EQ(Lib().CVGetVMCount(&handle, &count), kCommFailure);
        EXPECT_EQ(count, 0);
        GuardedBuffer numbers(4 * sizeof(uint16_t));
        EXPECT_EQ(Lib().CVGetVMNumbers(&handle, numbers.as<uint16_t>(), 4), kCommFailure);
        EXPECT_TRUE(numbers.Untouched() && numbers.GuardsIntact());
        EXPECT_EQ(Lib().CVCommDestroy(&handle), kUnknownZone);
    }
    // The zones that live were not touched.
    uint16_t count = 0;
    // The two zones come from files with two and three matrices, so the count also shows that each
    // handle still leads to its own zone and that they were not exchanged.
    EXPECT_EQ(Lib().CVGetVMCount(&a, &count), kSuccess);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Lib().CVGetVMCount(&c, &count), kSuccess);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Lib().CVCommDestroy(&a), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&c), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&c), kUnknownZone);
    // Still new after every zone is gone.
    uint32_t d = OpenFileZone();
    // The new handle must be larger than every earlier one even though no zone is open any more.
    // Numbering that started again when the list of zones became empty would pass the checks above
    // and fail here.
    EXPECT_GT(d, c);
    EXPECT_EQ(Lib().CVCommDestroy(&d), kSuccess);
}

// ---------------------------------------------------------------- fabric requests as they go on the line

TEST(ClientExports, TrivantArgumentsGoOnTheLineInTheirOrder)
{
    SerialNode node;
    // Fabric nodes with entries of their own; any other node answers 0x0100...
    ASSERT_TRUE(node.process.Command("fabricnode 1 7 1793 1794"));   // stage 1 (center), node 7: 0x0701, 0x0702
    // The numbers are in decimal: 258 is 0x0102, so the node number needs both of its bytes, and
    // 8705 is 0x2201.
    ASSERT_TRUE(node.process.Command("fabricnode 2 258 8705"));      // stage 2 (output), node 258: 0x2201
    uint32_t zone = OpenZone(node.Method());
    // Each row sets the arguments so that an exchange would show. The third one, for example, goes
    // out as 05 01 0007 0009: one byte each for the first two, two bytes each for the others, high
    // byte first. The last row asks for a node without entries of its own and gets the default
    // four.
    const struct {
        uint8_t a;
        uint8_t stage;
        uint16_t node;
        uint16_t d;
        std::vector<uint16_t> entries;
        const char* onTheLine;  // a, stage, BE16 node, BE16 d
    } cases[] = {
        {0, 1, 7, 0, {0x0701, 0x0702}, "000100070000"},
        {0, 2, 258, 0, {0x2201}, "000201020000"},  // a node number past one byte
        {5, 1, 7, 9, {0x0701, 0x0702}, "050100070009"},
        {0, 7, 1, 0, {0x0100, 0x0101, 0x0102, 0x0103}, "000700010000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onTheLine);
        uint16_t values[8] = {};
        uint16_t count = 8;
        EXPECT_EQ(Lib().CVTrivantNodeStateRequest(&zone, kNode, /*a*/ c.a, /*stage*/ c.stage, /*node*/ c.node,
                                                  /*d*/ c.d, values, &count),
                  kSuccess);
        // The vector is built from the count that came back, so a wrong count fails the comparison
        // as much as a wrong entry does.
        EXPECT_EQ(std::vector<uint16_t>(values, values + count), c.entries);
        EXPECT_EQ(Count(node.Lines(), std::string("\"name\":\"trivant-node-state\",\"data\":\"") + c.onTheLine + "\""),
                  1u);
    }
    CVTrivantMetrics metrics{};
    EXPECT_EQ(Lib().CVTrivantMetricsRequest(&zone, kNode, /*a*/ 3, &metrics), kSuccess);
    EXPECT_EQ(Count(node.Lines(), "\"name\":\"trivant-metrics\",\"data\":\"03\""), 1u);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// ---------------------------------------------------------------- a matrix monitor and the node's answers

namespace {

// Every record a data callback saw, as plain values.
struct MonitorRecord {
    uint32_t dataType, updateType, vm, to, from;
    std::vector<uint16_t> inputs, outputs;
};
std::mutex gMonitorLock;
std::condition_variable gMonitorChanged;
std::vector<MonitorRecord> gMonitorRecords;

bool KeepRecord(const CVAsyncData* d)
{
    // The record is built from copies of the values, so it keeps no pointer into the library's
    // memory and can be read after the callback has returned. The addresses come from the header,
    // which is read for every type; the update's own fields stay 0 when the type is not 0.
    MonitorRecord r{d->dataType, 0, 0, d->header->to, d->header->from, {}, {}};
    if (d->dataType == 0) {
        const auto* u = static_cast<const CVAsyncUpdate*>(d->data);
        r.updateType = u->updateType;
        r.vm = u->vm;
        r.inputs.assign(u->inputs, u->inputs + u->inputCount);
        r.outputs.assign(u->outputs, u->outputs + u->outputCount);
    }
    {
        std::lock_guard<std::mutex> hold(gMonitorLock);
        gMonitorRecords.push_back(r);
    }
    gMonitorChanged.notify_all();
    return true;
}

// The first record from `n` on that passes `wanted`, within a generous time.
std::optional<MonitorRecord> AwaitRecord(size_t& n, const std::function<bool(const MonitorRecord&)>& wanted)
{
    std::unique_lock<std::mutex> hold(gMonitorLock);
    // The deadline is fixed once, before the loop. Were it computed at each wait, a stream of
    // other records could extend the time without end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        // The position belongs to the caller and moves past each record that was looked at,
        // including the one returned. The next call therefore finds only later records, which
        // makes two calls in a row also a check of their order.
        for (; n < gMonitorRecords.size(); ++n)
            if (wanted(gMonitorRecords[n])) return gMonitorRecords[n++];
        if (gMonitorChanged.wait_until(hold, until) == std::cv_status::timeout) return std::nullopt;
    }
}

} // namespace

TEST(ClientCallbacks, AMatrixMonitorSeesTheNodesSwitchReplyAndItsStatusChange)
{
    // The node answers a matrix's requests as a member node does: from its
    // own address to the matrix's group address.
    SerialNode node;
    ASSERT_TRUE(node.process.Command("announce on"));
    uint32_t zone = OpenZone(node.Method());
    {
        // The list is shared by everything that registers KeepRecord, so it is emptied before the
        // registration and the test's position starts at 0.
        std::lock_guard<std::mutex> hold(gMonitorLock);
        gMonitorRecords.clear();
    }
    ASSERT_EQ(Lib().VBIRegisterAsyncCallback(&zone, 1, KeepRecord), kSuccess);
    size_t next = 0;
    // The reply comes from the node's own address and goes to the group address of the matrix. All
    // four values are compared because a record could carry the right matrix number with the wrong
    // sender or receiver.
    const auto fromTheNodeToMatrixOne = [](const MonitorRecord& r) {
        return r.dataType == 0 && r.from == kNode && r.to == 0x80000001 && r.vm == 1;
    };

    // The switch is acknowledged, then announced: a Change of source 3 to destination 5.
    EXPECT_EQ(Lib().CVExecuteSwitch(&zone, 1, 3, 5), kSuccess);
    const auto change = AwaitRecord(next, [&](const MonitorRecord& r) { return r.updateType == 1; });
    // The result is empty when the time ran out, and the lines below read through it, so the test
    // has to stop here in that case.
    ASSERT_TRUE(change.has_value());
    EXPECT_TRUE(fromTheNodeToMatrixOne(*change)) << std::hex << change->from << " -> " << change->to << " vm "
                                                 << change->vm;
    EXPECT_EQ(change->inputs, std::vector<uint16_t>{3});
    EXPECT_EQ(change->outputs, std::vector<uint16_t>{5});

    // The status reply of destination 5: a Status of matrix 1 read from the
    // reply's group destination.
    uint16_t status = 0;
    EXPECT_EQ(Lib().CVRequestStatus(&zone, 1, 5, &status), kSuccess);
    EXPECT_EQ(status, 3);
    const auto reply = AwaitRecord(next, [&](const MonitorRecord& r) { return r.updateType == 9; });
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(fromTheNodeToMatrixOne(*reply)) << std::hex << reply->from << " -> " << reply->to << " vm "
                                                << reply->vm;
    EXPECT_EQ(reply->inputs, std::vector<uint16_t>{3});
    EXPECT_EQ(reply->outputs, std::vector<uint16_t>{5});
    EXPECT_EQ(Lib().CVRemoveAsyncCallback(&zone, 0x80000001, KeepRecord), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// ---------------------------------------------------------------- callbacks that call back

namespace {

// This is the answer to a callback that tries to destroy its own zone. It is a different number
// from kUnsupported above, which refuses a request that a kind of zone cannot carry out.
constexpr uint32_t kUnsupportedOperation = 0xFF020004;
constexpr uint32_t kMatrixOne = 0x80000001;

// A callback whose first call signals, gives the client thread time to be
// inside a call of its own, then makes its own call of the library.
struct Reentry {
    // The lock guards every member below. The callback's thread and the client's thread take turns
    // through three flags: `inside` says that the callback has begun, `clientCalling` that the
    // client is about to make its call, and `done` that the callback's own call has returned.
    std::mutex lock;
    std::condition_variable changed;
    std::function<uint32_t()> action;
    bool clientCalling = false, inside = false, done = false;
    uint32_t code = 0;
    int calls = 0;

    void Reset(std::function<uint32_t()> a)
    {
        std::lock_guard<std::mutex> hold(lock);
        action = std::move(a);
        clientCalling = inside = done = false;
        code = 0;
        calls = 0;
    }
    // A pointer to a member lets one function serve all three flags. The change is made under the
    // lock and announced after it, so that a thread in Await sees it even when it starts to wait
    // at that moment.
    void Set(bool Reentry::*flag)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            this->*flag = true;
        }
        changed.notify_all();
    }
    bool Get(bool Reentry::*flag)
    {
        std::lock_guard<std::mutex> hold(lock);
        return this->*flag;
    }
    // The result is false when the flag was not set in time. The tests assert on it; the callback
    // ignores it and goes on, so a missing client cannot hold up the delivery thread for good.
    bool Await(bool Reentry::*flag, std::chrono::seconds within = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, within, [&] { return this->*flag; });
    }
    int Calls()
    {
        std::lock_guard<std::mutex> hold(lock);
        return calls;
    }
};
Reentry gReentry;
Seen gWitness;

bool Reentrant(const CVAsyncUpdate*)
{
    std::function<uint32_t()> action;
    {
        std::lock_guard<std::mutex> hold(gReentry.lock);
        // Only the first call acts. Later records are counted and answered at once, which is how
        // the test finds out whether the callback is still registered without starting the whole
        // sequence again.
        if (++gReentry.calls > 1) return true;
        // The action is copied under the lock and run without it. If the lock were held during the
        // library call, the client's thread could not read or set a flag meanwhile, and the test
        // would block itself.
        action = gReentry.action;
    }
    gReentry.Set(&Reentry::inside);
    // The client thread starts its call once it sees `inside`; this call
    // comes well after it is under way.
    gReentry.Await(&Reentry::clientCalling, std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const uint32_t code = action ? action() : kSuccess;
    {
        std::lock_guard<std::mutex> hold(gReentry.lock);
        // The code is stored before `done` is set, so a thread that has seen the flag also finds
        // the code.
        gReentry.code = code;
    }
    gReentry.Set(&Reentry::done);
    return true;
}
// This callback records nothing. It exists so that registrations can be added and removed on the
// same monitor while Reentrant is running.
bool Bystander(const CVAsyncUpdate*) { return true; }
// Registered after Reentrant on the same monitor: once it saw a record,
// Reentrant had its turn with that record.
bool Witness(const CVAsyncUpdate* u)
{
    gWitness.Add(u->inputCount > 0 ? u->inputs[0] : 0xFFFF, 0);
    return true;
}

// Runs body on a thread of its own with a deadline: a body that has not
// ended by then is stuck in the library, and the process ends with a message
// instead of hanging the run.
void WithinTime(const std::string& what, std::chrono::seconds limit, const std::function<void()>& body)
{
    // The promise is shared between both threads, so it exists until the later of them is finished
    // with it. A local one could be gone while the runner is still returning from set_value.
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> end = ended->get_future();
    std::thread runner([body, ended] {
        body();
        ended->set_value();
    });
    if (end.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "\n*** %s: not ended within %lld s (a deadlock)\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // A thread that is stuck cannot be stopped from outside, and joining it would hang as
        // well. Leaving without the usual clean-up avoids destructors that might wait for the same
        // lock; the message was flushed by hand just before for that reason.
        std::_Exit(3);
    }
    runner.join();
}

// A row describes two calls that overlap: the one made inside the callback and the one made by the
// client's thread at the same time. The codes of the callback are a list because in some rows
// either of the two may come first.
struct ReentryCase {
    const char* what;
    bool model;  // the callback is the zone model's status callback (matrix 2) instead of a monitor's (matrix 1)
    std::function<uint32_t(uint32_t& zone)> inCallback;
    std::vector<uint32_t> callbackCodes;  // accepted
    std::function<uint32_t(uint32_t& zone)> meanwhile;  // the client thread's call; null: none
    uint32_t meanwhileCode;
    bool waitsForTheCallback;  // the client's call returns only after the callback's call ended
    bool calledAgain;          // a later record still reaches the callback
};

void RunReentryCase(SerialNode& node, const ReentryCase& c, const fs::path& modelFile)
{
    // The zone (and its model) comes from a file copy, kept per case.
    const fs::path lsmFile = TempDir() / "reentry.lsm";
    // Each case starts from a fresh copy of the model, so what one case or its zone did to the
    // file does not reach the next, and the test data itself is never opened for writing.
    fs::copy_file(modelFile, lsmFile, fs::copy_options::overwrite_existing);
    const std::string lsmPath = lsmFile.string();
    uint32_t zone = 0;
    // The zone is captured by reference because its handle is not known yet. The callback uses it
    // only after the first event, which is sent after the zone was opened.
    gReentry.Reset([&] { return c.inCallback(zone); });
    gWitness.Reset();
    CVCommMethod method = node.Method();
    if (c.model) {
        // The descriptor wants a pointer to char without const, hence the cast; the string behind
        // it lives until the end of the function. The callback is given here and not registered
        // later, since it belongs to the model. The loading of the model reports separately, in
        // the descriptor's result.
        LSMDescriptor lsm{const_cast<char*>(lsmPath.c_str()), 0, Reentrant, 0};
        ASSERT_EQ(Lib().CVInitZone(&method, &lsm, nullptr, &zone), kSuccess);
        ASSERT_EQ(lsm.result, kSuccess);
    } else {
        zone = OpenZone(method);
        // The order of the three registrations is the order of the calls. The witness has to come
        // after the callback under test, because its count is later taken as proof that the
        // callback had its turn.
        ASSERT_EQ(Lib().CVRegisterAsyncStatusCallback(&zone, kMatrixOne, Reentrant), kSuccess);
        ASSERT_EQ(Lib().CVRegisterAsyncStatusCallback(&zone, kMatrixOne, Witness), kSuccess);
        ASSERT_EQ(Lib().CVRegisterAsyncStatusCallback(&zone, kMatrixOne, Bystander), kSuccess);
    }
    ASSERT_TRUE(node.process.Command(c.model ? "emit 2 1" : "emit 1 1"));
    ASSERT_TRUE(gReentry.Await(&Reentry::inside));
    if (c.meanwhile) {
        // The flag is set before the call, not after it, because the call may return only when the
        // callback has ended. Set afterwards, the callback would wait its full 5 s for a signal
        // that could not come.
        gReentry.Set(&Reentry::clientCalling);
        EXPECT_EQ(c.meanwhile(zone), c.meanwhileCode);
        if (c.waitsForTheCallback) {
            // The call has just returned. If it had to wait for the callback, the flag is already
            // set at this moment; a later look would prove nothing.
            EXPECT_TRUE(gReentry.Get(&Reentry::done));
        }
    } else {
        gReentry.Set(&Reentry::clientCalling);
    }
    ASSERT_TRUE(gReentry.Await(&Reentry::done));
    {
        std::lock_guard<std::mutex> hold(gReentry.lock);
        const bool accepted =
            std::find(c.callbackCodes.begin(), c.callbackCodes.end(), gReentry.code) != c.callbackCodes.end();
        EXPECT_TRUE(accepted) << "the callback's call returned 0x" << std::hex << gReentry.code;
    }
    if (!c.model) {
        // A later record: the witness (after the callback in the list) sees
        // it, the callback only when still registered.
        uint32_t alive = zone;
        uint16_t vms = 0;
        // The count serves as a test of whether the zone still lives, since some cases have
        // destroyed it. A communication failure means that it is gone, and there is then no later
        // event to look for.
        if (Lib().CVGetVMCount(&alive, &vms) != kCommFailure) {
            const size_t before = gWitness.Calls();
            ASSERT_TRUE(node.process.Command("emit 1 1"));
            EXPECT_TRUE(gWitness.WaitFor(before + 1));
            // The callback had one call before. A second one is expected only in the cases where
            // it stays registered, and the wait for the witness just above ensures that the new
            // event has passed it.
            EXPECT_EQ(gReentry.Calls(), c.calledAgain ? 2 : 1);
        }
        for (auto cb : {Reentrant, Witness, Bystander}) Lib().CVRemoveAsyncStatusCallback(&zone, kMatrixOne, cb);
    }
    const uint32_t destroyed = Lib().CVCommDestroy(&zone);
    // In the cases where the client destroyed the zone, this second destroy finds nothing; in the
    // others it must succeed. Another code would mean that the case left the zone in a state that
    // cannot be ended.
    EXPECT_TRUE(destroyed == kSuccess || destroyed == kUnknownZone) << std::hex << destroyed;
}

} // namespace

TEST(ClientCallbacks, ACallbackCallsTheLibraryWhileRegistrationsChangeAndEveryCaseEnds)
{
    SerialNode node;
    const fs::path model = fs::path(TINDREL_TESTDATA_DIR) / "lsm/file_corpus/worked_example.lsm";
    const auto ping = [](uint32_t& z) { return Lib().CVPingNode(&z, kNode); };
    const auto removeIt = [](uint32_t& z) { return Lib().CVRemoveAsyncStatusCallback(&z, kMatrixOne, Reentrant); };
    const auto destroy = [](uint32_t& z) { return Lib().CVCommDestroy(&z); };
    // Makes another zone the active one (the callback's zone is switched off).
    const auto workOnAnotherZone = [](uint32_t&) {
        // The work is done on a zone from a file that exists only inside this function. The handle
        // passed in is not used, and the code returned is that of the count, because that call is
        // the one that competes with the callback.
        uint32_t file = OpenFileZone();
        uint16_t count = 0;
        const uint32_t r = Lib().CVGetVMCount(&file, &count);
        Lib().CVCommDestroy(&file);
        return r;
    };
    // The rows follow one rule: a client's removal or destroy returns only after the running
    // callback has ended. A callback cannot wait for its own end, so it may remove itself without
    // waiting, while its attempt to destroy its own zone is refused. Changes to other
    // registrations do not have to wait at all.
    const ReentryCase cases[] = {
        {"the client removes it", false, ping, {kSuccess}, removeIt, kSuccess, true, false},
        {"the client registers another", false, ping, {kSuccess},
         [](uint32_t& z) { return Lib().CVRegisterAsyncCallback(&z, kMatrixOne, KeepRecord); }, kSuccess, false, true},
        {"the client removes another", false, ping, {kSuccess},
         [](uint32_t& z) { return Lib().CVRemoveAsyncStatusCallback(&z, kMatrixOne, Bystander); }, kSuccess, false,
         true},
        // The destroy takes the zone away first: the callback's own call
        // finds it gone (unless a loaded machine let it run first).
        {"the client destroys the zone", false, ping, {kCommFailure, kSuccess}, destroy, kSuccess, true, false},
        {"the client works on another zone", false, ping, {kSuccess},
         workOnAnotherZone,
         kSuccess, false, true},
        {"it removes itself", false, removeIt, {kSuccess}, nullptr, 0, false, false},
        {"it registers another", false,
         [](uint32_t& z) { return Lib().CVRegisterAsyncStatusCallback(&z, kMatrixOne, Bystander); }, {kSuccess},
         nullptr, 0, false, true},
        {"it destroys its own zone", false, destroy, {kUnsupportedOperation}, nullptr, 0, false, true},
        {"a model callback, the client works on another zone", true, ping, {kSuccess},
         workOnAnotherZone,
         kSuccess, false, true},
        {"a model callback, the client destroys the zone", true, ping, {kCommFailure, kSuccess}, destroy, kSuccess,
         true, false},
        {"a model callback destroys its own zone", true, destroy, {kUnsupportedOperation}, nullptr, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit lies well above the waits inside a case, the longest of which is 30 s, so only
        // a real standstill reaches it. The body may capture the loop's variables by reference
        // because the call either joins the thread or ends the process.
        WithinTime(c.what, std::chrono::seconds(90), [&] { RunReentryCase(node, c, model); });
    }
}
