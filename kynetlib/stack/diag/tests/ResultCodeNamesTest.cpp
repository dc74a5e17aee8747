/*
 * Checks how a 32-bit result code becomes text by two routes: CVTranslateReturnType, which fills a
 * caller's buffer, and ResultCodeName, which returns a string. The same code can have a different
 * name on each route, such as "Timeout" style names on the first and constant-like names on the
 * second. Both look in built-in tables first and can fall back on names loaded from a message
 * file. Those loaded names are shared by the whole process, so the fixture resets them around each
 * test.
 */
#include "stack/diag/KynetDiagExports.h"
#include "stack/diag/MessageNameTable.h"
#include "stack/diag/ResultCode.h"
#include "stack/diag/ResultCodeNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ky;

namespace {

const std::string kMsgFile = std::string(TINDREL_TESTDATA_DIR) + "/stack/kynetpc.msg";
const std::string kSecondFile = std::string(TINDREL_TESTDATA_DIR) + "/stack/second.msg";

// The buffer is filled with X first, so the result ends in the right place only if the function
// wrote the terminator itself, also for an empty name. The longest name expected below, the
// AnswersOwed text, has 110 characters and fits; a name of 128 or more would be cut.
std::string Translate(uint32_t code)
{
    char buffer[128];
    std::memset(buffer, 'X', sizeof buffer);
    CVTranslateReturnType(code, buffer, sizeof buffer);
    return buffer;
}

class ResultCodeNamesTest : public ::testing::Test {
protected:
    // Without the reset, a message file loaded by one test would give names to codes that another
    // test expects to find unnamed.
    void SetUp() override { MessageNameTable::ResetForTest(); }
    void TearDown() override { MessageNameTable::ResetForTest(); }
};

TEST_F(ResultCodeNamesTest, MakeResultCodePacksTheThreeFields)
{
    // The first argument fills the top byte, the second the next byte and the third the low 16
    // bits, so 0, 2, 4 gives 0x00020004.
    EXPECT_EQ(MakeResultCode(0, 2, 4), 0x00020004u);
    EXPECT_EQ(MakeResultCode(0xFF, 0, 0), rc::Success);
    // 0x1FF is reduced to 0xFF before it is shifted, which gives 0xFF028002.
    EXPECT_EQ(MakeResultCode(0x1FF, 2, 0x8002), rc::Timeout);  // only the low byte of the class
}

TEST_F(ResultCodeNamesTest, TranslationTables)
{
    // No message file is loaded here, so a code that the translation tables lack shows the next
    // step alone. 0xFD0D0011 lies between two named codes and still gives an empty text, not a
    // neighbour's name or a placeholder.
    const std::pair<uint32_t, const char*> rows[] = {
        {0xFF000000, "Success"}, {0xFF020000, "UnknownError"}, {0xFF020001, "SocketMismatch"},
        {0xFF020002, "BadValue"}, {0xFF020003, "SystemError"}, {0xFF020004, "UnsupportedOperation"},
        {0xFF020006, "BufferOverflow"}, {0xFF020007, "BufferUnderflow"}, {0xFF028000, "UnexpectedEvent"},
        {0xFF028001, "UnexpectedTIDMatch"}, {0xFF028002, "Timeout"}, {0xFF028003, "PacketOverflow"},
        {0xFF028004, "UnexpectedValue"}, {0x00020004, "UnknownRequest"}, {0x0002000B, "InsufficientRIDLease"},
        {0x0002000C, "ResourceIDUnavailable"}, {0x0002000D, "InvalidResourceID"},
        {0x0002000E, "ConflictingPublishVerbosity"}, {0x0002000F, "InsufficientPublishInterval"},
        {0x00020012, "PublishIDAlreadyRegistered"}, {0x00020013, "UnrecognizedPublishID"},
        {0xFD060001, "InvalidNodeAddress"}, {0xFD070001, "InvalidVMNumber"}, {0xFD070003, "InvalidVCNumber"},
        {0xFD07000D, "InvalidLPNumber"}, {0xFD0A000B, "NoNodesFound"}, {0xFD0D0001, "CommunicationFailure"},
        {0xFD0D0002, "InvalidName"}, {0xFD0D0003, "InvalidDescription"}, {0xFD0D0004, "AuthenticationFailure"},
        {0xFD0D0005, "UnsupportedOnCommLink"}, {0xFD0D0006, "InvalidUserName"}, {0xFD0D0007, "InvalidPassword"},
        {0xFD0D0008, "InvalidCommMethod"}, {0xFD0D0009, "UnrecognizedZoneHandle"},
        {0xFD0D000A, "LSMCreationFailure"}, {0xFD0D000B, "InvalidMonitorParameter"},
        {0xFD0D000C, "MonitorFailure"}, {0xFD0D000D, "LogFailure"}, {0xFD0D000E, "UnrecognizedLog"},
        {0xFD0D000F, "InvalidLogParameter"}, {0xFD0D0010, "CVReturnType_IncompatibleDlls"}, {0xFD0D0012, "AnswersOwed: every local address awaits this node's answer; it is reached again once it answers, or after 70 s"},
        {0xFE010001, "SystemError_FileOpenFailed"}, {0xFE010002, "SystemError_SerialPortUnavailable"},
        {0xFE010003, "SystemError_NICUnavailable"}, {0xFE010004, "SystemError_UDPUnavailable"},
        {0xFE010005, "SystemError_TCPUnavailable"},
        // Not in the translation tables: named by the code-name tables, or empty for a library family.
        {0xFF020005, "ERROR_TRANSACTION_ALLOCATED"}, {0x00020005, "Ky_ERROR_UNSUPPORTED_REQUEST"},
        {0x01000002, "CV_INFO_VM_HEARTBEAT"}, {0xFD0D0011, ""}, {0x02000000, ""},
    };
    for (const auto& [code, name] : rows)
        EXPECT_EQ(Translate(code), name) << std::hex << code;
}

TEST_F(ResultCodeNamesTest, CodeNames)
{
    // The top byte selects the prefix (00 for Ky_, 01 for CV_, FF for none) and the next byte the
    // kind, from 0 for INFO to 4 for PANIC. An unlisted code of a known kind keeps both and adds
    // the whole code in hex without leading zeros: 0x01000029 gives "CV_INFO_?:0x1000029". An
    // unknown kind or an unknown top byte has its own wording. The leading underscore of
    // "_ALARM_NONE" belongs to that one listed name; its unlisted neighbour has none.
    const std::pair<uint32_t, const char*> rows[] = {
        {0x00020004, "Ky_ERROR_UNKNOWN_REQUEST"}, {0x01000002, "CV_INFO_VM_HEARTBEAT"},
        {0xFF020005, "ERROR_TRANSACTION_ALLOCATED"}, {0xFF000000, "SUCCESS"}, {0x00000009, "Ky_INFO_PUBLISH"},
        {0x01000028, "CV_INFO_OVERRIDE_VM_FLAGS"}, {0x01000029, "CV_INFO_?:0x1000029"},
        {0x00010005, "Ky_WARNING_POWER_STATUS"}, {0x0101000B, "CV_WARNING_BAUDRATE_FIXED"},
        {0xFF010000, "WARNING_NONE"}, {0xFF010001, "WARNING_?:0xff010001"},
        {0x00020013, "Ky_ERROR_NO_TASK_REGISTERED"}, {0x01020015, "CV_ERROR_PARTICIPANT_NOT_RESPONDING"},
        {0xFF028004, "ERROR_UNEXPECTED_VALUE"}, {0xFF028005, "ERROR_?:0xff028005"},
        {0x00030004, "Ky_ALARM_POWER_STATUS"}, {0x00030009, "Ky_ALARM_?:0x30009"}, {0x01030000, "CV_ALARM_NONE"},
        {0xFF030000, "_ALARM_NONE"}, {0xFF030001, "ALARM_?:0xff030001"},
        {0x01040000, "CV_PANIC_NONE"}, {0x00040000, "Ky_PANIC_NONE"}, {0xFF040000, "PANIC_NONE"},
        {0x00040005, "Ky_PANIC_?:0x40005"}, {0xFF040001, "PANIC_?:0xff040001"},
        {0x00050001, "_Unrecognized Class:0x50001"}, {0xFC000000, "Unrecognized:0xfc000000"},
    };
    for (const auto& [code, name] : rows)
        EXPECT_EQ(ResultCodeNames::ResultCodeName(code), name) << std::hex << code;
}

TEST_F(ResultCodeNamesTest, BufferSizes)
{
    char buffer[16];
    std::memset(buffer, 'X', sizeof buffer);
    CVTranslateReturnType(rc::Timeout, buffer, 0);
    EXPECT_EQ(buffer[0], 'X');  // length 0: untouched
    CVTranslateReturnType(rc::Timeout, buffer, 1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'X');
    // Refilled because the call before left a terminator in the first byte; old contents could
    // otherwise pass for a result.
    std::memset(buffer, 'X', sizeof buffer);
    CVTranslateReturnType(rc::Timeout, buffer, 8);  // "Timeout" + terminator: exact
    EXPECT_STREQ(buffer, "Timeout");
    std::memset(buffer, 'X', sizeof buffer);
    // The size counts the terminator, so 5 leaves room for four letters and the text is cut, not
    // refused.
    CVTranslateReturnType(rc::Timeout, buffer, 5);
    EXPECT_STREQ(buffer, "Time");
    EXPECT_EQ(buffer[5], 'X');  // nothing written past the given size
    CVTranslateReturnType(rc::Timeout, nullptr, 5);  // no buffer: nothing happens
}

TEST_F(ResultCodeNamesTest, MessageFileNamesWhatTheTablesLack)
{
    EXPECT_EQ(MessageNameTable::CurrentPath(), "c:/kynetpc.msg");
    EXPECT_FALSE(MessageNameTable::LoadMessageFile("/nonexistent/kynetpc.msg"));
    // A failed load leaves the path as it was, here the default that a reset restores.
    EXPECT_EQ(MessageNameTable::CurrentPath(), "c:/kynetpc.msg");

    ASSERT_TRUE(MessageNameTable::LoadMessageFile(kMsgFile.c_str()));
    EXPECT_EQ(MessageNameTable::CurrentPath(), kMsgFile);
    EXPECT_EQ(ResultCodeNames::ResultCodeName(0x00030009), "Power supply alarm nine");  // first name wins
    EXPECT_EQ(Translate(0x00030009), "Power supply alarm nine");
    // Without the file this code reads "_Unrecognized Class:0x50001", so loaded names come before
    // the placeholder texts, though after the tables.
    EXPECT_EQ(ResultCodeNames::ResultCodeName(0x00050001), "Level five message");
    EXPECT_EQ(ResultCodeNames::ResultCodeName(0x00030008), std::string(79, 'N'));  // cut to 79
    EXPECT_EQ(ResultCodeNames::ResultCodeName(0xFD0D0011), "Library family name");
    EXPECT_EQ(Translate(0xFD0D0011), "");  // the translation does not name library families by file
    EXPECT_EQ(ResultCodeNames::ResultCodeName(0x00030003), "Ky_ALARM_NO_POWER");  // tables first

    // A missing file keeps the earlier names; a second file adds nothing.
    EXPECT_FALSE(MessageNameTable::LoadMessageFile("/nonexistent/other.msg"));
    EXPECT_EQ(ResultCodeNames::ResultCodeName(0x00030009), "Power supply alarm nine");
    // True here does not mean that names were added: the second file becomes the current path, but
    // the names of the first load stay as they are, and 0x00030007 keeps its placeholder.
    EXPECT_TRUE(MessageNameTable::LoadMessageFile(kSecondFile.c_str()));
    EXPECT_EQ(MessageNameTable::CurrentPath(), kSecondFile);
    EXPECT_EQ(ResultCodeNames::ResultCodeName(0x00030007), "Ky_ALARM_?:0x30007");
    // A null path also returns false, yet unlike a missing file it sets the current path back to
    // the default.
    EXPECT_FALSE(MessageNameTable::LoadMessageFile(nullptr));
    EXPECT_EQ(MessageNameTable::CurrentPath(), "c:/kynetpc.msg");
}

} // namespace
