/*
 * Turns a 32-bit return code into text, from two sets of built-in tables. ResultCodeName splits
 * the code into namespace, level and value and looks the value up in the table of that namespace
 * and level. TranslatedName first tries a flat table keyed by the whole code and falls back to
 * ResultCodeName for the protocol's own spaces only; Translate copies its result into a caller's
 * buffer. The message file is asked only after the built-in tables have missed, so it can add
 * names but not replace them. The tables are built on first use and only read afterwards.
 */
#include "stack/diag/ResultCodeNames.h"

#include "stack/diag/MessageNameTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace ky {

namespace {

// Names for one namespace and level, keyed by the low 16 bits of the code. The names leave out
// "Ky" or "CV", which ResultCodeName puts in front, while the unmatched text is used as it stands
// and so carries its own prefix.
struct LevelTable {
    std::map<uint16_t, const char*> names;
    const char* unmatched;
};

using Names = std::vector<const char*>;

// The position in the list becomes the code value, so the first name is value 0. Inserting or
// removing a name in the middle renames all codes after it; new names belong at the end.
std::map<uint16_t, const char*> Numbered(const Names& names)
{
    std::map<uint16_t, const char*> table;
    for (size_t i = 0; i < names.size(); ++i)
        table.emplace(uint16_t(i), names[i]);
    return table;
}

// [namespace index: 0 core, 1 product, 2 library][level 0..3]
const LevelTable& Table(int space, int level)
{
    // The rows follow the index chosen in ResultCodeName and the columns follow the level, so
    // neither order can change alone. The library's error table spells out its keys because its
    // values jump from 7 to 0x8000, which a numbered list cannot express. Initialisation of a
    // local static is thread-safe, so concurrent first calls build the tables once.
    static const LevelTable tables[3][4] = {
        {
            {Numbered({"_INFO_NONE", "_INFO_DEVICE_INFO", "_INFO_TIME", "_INFO_ANNOUNCE_BOOT",
                       "_INFO_BINDING_STATUS", "_INFO_PROTOCOL_SUPPORT", "_INFO_SELF_TEST_COMPLETE",
                       "_INFO_PUBLISH", "_INFO_PUBLISH_COMPLETE", "_INFO_PUBLISH", "_INFO_RESOURCE_ID_GRANTED",
                       "_INFO_PUBLISH_DIAGNOSTIC", "_INFO_POWER_STATUS"}),
             "Ky_INFO_?:"},
            {Numbered({"_WARNING_NONE", "_WARNING_BUFFER_OVERFLOW", "_WARNING_RPS_FAILURE",
                       "_WARNING_RESOURCE_ID_EXPIRED", "_WARNING_RESOURCE_ID_MIN_INTERVAL",
                       "_WARNING_POWER_STATUS"}),
             "Ky_WARNING_?:"},
            {Numbered({"_ERROR_NONE", "_ERROR_BAD_PACKET", "_ERROR_REQUEST_FAILED", "_ERROR_HOST_UNAVAILABLE",
                       "_ERROR_UNKNOWN_REQUEST", "_ERROR_UNSUPPORTED_REQUEST", "_ERROR_DEVICE_MISMATCH",
                       "_ERROR_OBSOLETE_REQUEST", "_ERROR_MISSING_HW_SUPPORT", "_ERROR_MISMATCH_TID",
                       "_ERROR_ABORT_FAILURE", "_ERROR_MIN_LEASE_INTERVAL", "_ERROR_NO_AVAILABLE_RESOURCE_ID",
                       "_ERROR_NO_ALLOCATED_RESOURCE_ID", "_ERROR_CONFLICTING_VERBOSITY",
                       "_ERROR_MIN_TIME_INTERVAL", "_ERROR_RID_TASK_OVERFLOW", "_ERROR_SYSTEM_TASK_OVERFLOW",
                       "_ERROR_RID_TASK_REGISTERED", "_ERROR_NO_TASK_REGISTERED"}),
             "Ky_ERROR_?:"},
            {Numbered({"_ALARM_NONE", "_ALARM_POWER_LOST", "_ALARM_POWER_OVER_LOAD", "_ALARM_NO_POWER",
                       "_ALARM_POWER_STATUS"}),
             "Ky_ALARM_?:"},
        },
        {
            {Numbered({"_INFO_NONE", "_INFO_BDATA", "_INFO_VM_HEARTBEAT", "_INFO_PUBLISH", "_INFO_MASTER_STATUS",
                       "_INFO_SLAVE_STATUS", "_INFO_MATRIX_INFO", "_INFO_NAME_RESOLUTION",
                       "_INFO_MASTER_INPUT_STATUS", "_INFO_SLAVE_INPUT_STATUS", "_INFO_IO_SLOTS",
                       "_INFO_CPU_SLOTS", "_INFO_CENTER_SLOTS", "_INFO_KEY_MAPPING", "_INFO_LINK_TABLE",
                       "_INFO_TRIVANT_NODE_STATE", "_INFO_TRIVANT_METRICS", "_INFO_NAMESPACE_ELEMENT",
                       "_INFO_GAIN_STATUS", "_INFO_VM_INPUT", "_INFO_VM_OUTPUT", "_INFO_SP_SETTINGS",
                       "_INFO_AVAILABLE_PRESETS", "_INFO_LOCAL_PRESET", "_INFO_REPLICATION",
                       "_INFO_PARTITION_SEGMENT", "_INFO_ELEMENT_BINDING", "_INFO_DISCONNECT_ALL",
                       "_INFO_CHANGE_TO_ALL", "_INFO_GAIN_STATUS_X", "_INFO_MATRIX_FLAGS", "_INFO_SLOT_EEPROM",
                       "_INFO_SYSTEM_ATTRIBUTE", "_INFO_ASPI_CONVERSION_FACTOR",
                       "_INFO_NAMESPACE_DUMP_COMPLETE", "_INFO_PARTITION_LIST", "_INFO_SIGNAL_PROC",
                       "_INFO_EQ_STATUS", "_INFO_BALANCE_STATUS", "_INFO_STRING_DATA",
                       "_INFO_OVERRIDE_VM_FLAGS"}),
             "CV_INFO_?:"},
            {Numbered({"_WARNING_NONE", "_WARNING_NO_SOCKET", "_WARNING_BAD_CABLE", "_WARNING_BAD_CABLE_COUNT",
                       "_WARNING_OBSOLETE", "_WARNING_SYNC_TIMEOUT", "_WARNING_RESOURCE_SHORTAGE",
                       "_WARNING_CTSIG_FAILURE", "_WARNING_CTSIG_FAILURE_COUNT", "_WARNING_OTSIG_FAILURE",
                       "_WARNING_OTSIG_FAILURE_COUNT", "_WARNING_BAUDRATE_FIXED"}),
             "CV_WARNING_?:"},
            {Numbered({"_ERROR_NONE", "_ERROR_TIMEOUT", "_ERROR_REQUEST_FAILED", "_ERROR_DEVICE_MISMATCH",
                       "_ERROR_UNKNOWN_REQUEST", "_ERROR_BAD_PACKET", "_ERROR_INVALID_NAMESPACE",
                       "_ERROR_UNSUPPORTED_REQUEST", "_ERROR_RESOURCE_ALLOCATED", "_ERROR_SYNC_TIMEOUT",
                       "_ERROR_SLAVE_TIMEOUT", "_ERROR_BUFFER_OVERFLOW", "_ERROR_CONFIGURATION_ERROR",
                       "_ERROR_UNNAMED_ELEMENT", "_ERROR_NETWORK_TIMEOUT", "_ERROR_SEQUENCE_MISMATCH",
                       "_ERROR_ATTRIBUTE_LOCKED", "_ERROR_INVALID_PARTITION", "_ERROR_HARDWARE_CONFIGURATION",
                       "_ERROR_MISSING_POWER_SUPPORT", "_ERROR_DEVICE_BUSY",
                       "_ERROR_PARTICIPANT_NOT_RESPONDING"}),
             "CV_ERROR_?:"},
            {Numbered({"_ALARM_NONE"}), "CV_ALARM_?:"},
        },
        {
            {Numbered({"SUCCESS"}), "INFO_?:"},
            {Numbered({"WARNING_NONE"}), "WARNING_?:"},
            {{{0, "ERROR_NONE"},
              {1, "ERROR_SOCKET_MISMATCH"},
              {2, "ERROR_BAD_VALUE"},
              {3, "ERROR_OS_ERROR"},
              {4, "ERROR_UNSUPPORTED_OPERATION"},
              {5, "ERROR_TRANSACTION_ALLOCATED"},
              {6, "ERROR_BUFFER_OVERFLOW"},
              {7, "ERROR_BUFFER_UNDERFLOW"},
              {0x8000, "ERROR_UNEXPECTED_EVENT"},
              {0x8001, "ERROR_UNEXPECTED_TID_MATCH"},
              {0x8002, "ERROR_TID_TIMEOUT"},
              {0x8003, "ERROR_PACKET_OVERFLOW"},
              {0x8004, "ERROR_UNEXPECTED_VALUE"}},
             "ERROR_?:"},
            {Numbered({"_ALARM_NONE"}), "ALARM_?:"},
        },
    };
    // Neither index is checked here: the caller must pass space 0 to 2 and level 0 to 3.
    // ResultCodeName ensures this by turning away other namespaces first and by testing the level
    // before the call.
    return tables[space][level];
}

const std::map<uint32_t, const char*>& ProtocolTable()
{
    // Keyed by the whole code, and searched only for codes that ProtocolSpace accepts. It holds no
    // 0x01 codes, so product codes get their text from ResultCodeName. A code left out here still
    // gets a text that way: 0x00020001 becomes "Ky_ERROR_BAD_PACKET".
    static const std::map<uint32_t, const char*> table = {
        {0xFF000000, "Success"},
        {0xFF020000, "UnknownError"},
        {0xFF020001, "SocketMismatch"},
        {0xFF020002, "BadValue"},
        {0xFF020003, "SystemError"},
        {0xFF020004, "UnsupportedOperation"},
        {0xFF020006, "BufferOverflow"},
        {0xFF020007, "BufferUnderflow"},
        {0xFF028000, "UnexpectedEvent"},
        {0xFF028001, "UnexpectedTIDMatch"},
        {0xFF028002, "Timeout"},
        {0xFF028003, "PacketOverflow"},
        {0xFF028004, "UnexpectedValue"},
        {0x00020004, "UnknownRequest"},
        {0x0002000B, "InsufficientRIDLease"},
        {0x0002000C, "ResourceIDUnavailable"},
        {0x0002000D, "InvalidResourceID"},
        {0x0002000E, "ConflictingPublishVerbosity"},
        {0x0002000F, "InsufficientPublishInterval"},
        {0x00020012, "PublishIDAlreadyRegistered"},
        {0x00020013, "UnrecognizedPublishID"},
    };
    return table;
}

const std::map<uint32_t, const char*>& LibraryTable()
{
    // Searched only for codes outside the protocol's spaces. There is no fallback behind it: a new
    // library family code that is not entered here translates to an empty text.
    static const std::map<uint32_t, const char*> table = {
        {0xFD060001, "InvalidNodeAddress"},
        {0xFD070001, "InvalidVMNumber"},
        {0xFD070003, "InvalidVCNumber"},
        {0xFD07000D, "InvalidLPNumber"},
        {0xFD0A000B, "NoNodesFound"},
        {0xFD0D0001, "CommunicationFailure"},
        {0xFD0D0002, "InvalidName"},
        {0xFD0D0003, "InvalidDescription"},
        {0xFD0D0004, "AuthenticationFailure"},
        {0xFD0D0005, "UnsupportedOnCommLink"},
        {0xFD0D0006, "InvalidUserName"},
        {0xFD0D0007, "InvalidPassword"},
        {0xFD0D0008, "InvalidCommMethod"},
        {0xFD0D0009, "UnrecognizedZoneHandle"},
        {0xFD0D000A, "LSMCreationFailure"},
        {0xFD0D000B, "InvalidMonitorParameter"},
        {0xFD0D000C, "MonitorFailure"},
        {0xFD0D000D, "LogFailure"},
        {0xFD0D000E, "UnrecognizedLog"},
        {0xFD0D000F, "InvalidLogParameter"},
        {0xFD0D0010, "CVReturnType_IncompatibleDlls"},
        {0xFD0D0012, "AnswersOwed: every local address awaits this node's answer; it is reached again once it answers, or after 70 s"},
        {0xFE010001, "SystemError_FileOpenFailed"},
        {0xFE010002, "SystemError_SerialPortUnavailable"},
        {0xFE010003, "SystemError_NICUnavailable"},
        {0xFE010004, "SystemError_UDPUnavailable"},
        {0xFE010005, "SystemError_TCPUnavailable"},
    };
    return table;
}

// An unnamed code: the message file's name replaces the whole text, else
// "0x" and the code in lower-case hexadecimal are appended.
std::string WithSuffix(std::string text, uint32_t code)
{
    if (auto name = MessageNameTable::Lookup(code))
        return *name;
    // Room enough for the longest result: "0x", eight digits and the terminating zero take 11
    // bytes.
    char hex[16];
    // Leading zeros are not printed: 0x01010020 ends as "CV_WARNING_?:0x1010020".
    std::snprintf(hex, sizeof hex, "0x%x", code);
    return text + hex;
}

// Codes of the protocol's own spaces are named by the protocol table (else
// by the code-name tables); every other code by the library's.
bool ProtocolSpace(uint32_t code)
{
    const uint32_t space = code >> 24;
    return space == 0x00 || space == 0x01 || space == 0xFF;
}

} // namespace

std::string ResultCodeNames::ResultCodeName(uint32_t code)
{
    // For example 0xFF028002 splits into namespace 0xFF, level 2 and value 0x8002, which gives
    // "ERROR_TID_TIMEOUT".
    const uint32_t space = code >> 24;
    const uint32_t level = (code >> 16) & 0xFF;
    const uint16_t value = uint16_t(code & 0xFFFF);

    if (!ProtocolSpace(code))
        return WithSuffix("Unrecognized:", code);
    // After the test above, whatever is neither 0x00 nor 0x01 must be 0xFF, so the last case needs
    // no check of its own.
    const int index = space == 0x00 ? 0 : space == 0x01 ? 1 : 2;
    const std::string prefix = index == 0 ? "Ky" : index == 1 ? "CV" : "";

    if (level <= 3) {
        const LevelTable& table = Table(index, int(level));
        auto entry = table.names.find(value);
        if (entry != table.names.end())
            return prefix + entry->second;
        return WithSuffix(table.unmatched, code);
    }
    // Level 4 has no table. Value 0 has a fixed name, such as "CV_PANIC_NONE" for 0x01040000, and
    // the message file is not asked for it; other values depend on the file or get the hexadecimal
    // form.
    if (level == 4) {
        if (value == 0)
            return index == 2 ? "PANIC_NONE" : prefix + "_PANIC_NONE";
        if (auto name = MessageNameTable::Lookup(code))
            return *name;
        return WithSuffix(index == 0 ? "Ky_PANIC_?:" : index == 1 ? "CV_PANIC_?:" : "PANIC_?:", code);
    }
    if (auto name = MessageNameTable::Lookup(code))
        return *name;
    // Levels above 4 lose their namespace prefix: 0x00050001 gives "_Unrecognized Class:0x50001"
    // unless the message file names it.
    return WithSuffix("_Unrecognized Class:", code);
}

const char* ResultCodeNames::BuiltInTranslatedName(uint32_t code)
{
    // The namespace alone picks the table, so an entry placed in the wrong one would never be
    // found. The returned pointer is to a string literal and stays valid for the whole run; the
    // caller must not free it.
    const auto& table = ProtocolSpace(code) ? ProtocolTable() : LibraryTable();
    auto entry = table.find(code);
    return entry != table.end() ? entry->second : nullptr;
}

std::vector<uint32_t> ResultCodeNames::BuiltInTranslatedCodes()
{
    std::vector<uint32_t> codes;
    // The filters repeat the table choice of BuiltInTranslatedName, so a code is listed only if
    // that function finds a name for it.
    for (const auto& [code, name] : ProtocolTable())
        if (ProtocolSpace(code))
            codes.push_back(code);
    for (const auto& [code, name] : LibraryTable())
        if (!ProtocolSpace(code))
            codes.push_back(code);
    // Joining two ordered maps does not give an ordered list: the protocol table holds both
    // 0x0002.... and 0xFF...... codes, and the library's 0xFD and 0xFE codes belong between them.
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::string ResultCodeNames::TranslatedName(uint32_t code)
{
    // The short name wins over the code-name tables: 0x00020004 gives "UnknownRequest" here, but
    // "Ky_ERROR_UNKNOWN_REQUEST" from ResultCodeName.
    if (const char* name = BuiltInTranslatedName(code))
        return name;
    // For a library family code the empty string is returned without asking the message file.
    return ProtocolSpace(code) ? ResultCodeName(code) : std::string();
}

void ResultCodeNames::Translate(uint32_t code, char* buffer, uint16_t length)
{
    if (buffer == nullptr || length == 0)
        return;
    const std::string name = TranslatedName(code);
    // The subtraction cannot go below zero because length 0 has already returned. "Timeout" with
    // length 5 is cut to "Time" and its zero; length 1 leaves room for the zero only.
    const size_t count = name.size() < size_t(length - 1) ? name.size() : size_t(length - 1);
    std::memcpy(buffer, name.data(), count);
    buffer[count] = '\0';
}

} // namespace ky
