/*
 * Translates between the numbers held in the asynchronous records and the names used in their text
 * form. Each enumeration has one table of number and name rows, and NameOf and ValueOf search that
 * same table in opposite directions, so a row added or renamed here changes writing and reading
 * together. The public functions only pair a table with its error text.
 */
#include "AsyncEnumNames.h"

#include <stdexcept>
#include <utility>

namespace {

using NameRow = std::pair<uint32_t, const char*>;

constexpr NameRow kDataTypes[] = {{0, "StatusUpdate"}, {1, "ErrorUpdate"}};
constexpr NameRow kErrorTypes[] = {{1, "Warning"}, {2, "Error"}, {3, "Alarm"}, {4, "Panic"}};
// There are no rows for 10 and 11, so converting either number throws instead of giving a
// placeholder name.
constexpr NameRow kUpdateTypes[] = {
    {0, "Unspecified"}, {1, "Change"},       {2, "ChangeToAll"}, {3, "DisconnectAll"},
    {4, "GainSet"},     {5, "LocalPreset"},  {6, "StatusInvalid"}, {7, "VMHeartbeat"},
    {8, "GainDump"},    {9, "Status"},       {12, "DSPSet"},     {13, "PublishDiagnostic"},
};
constexpr NameRow kGainTypes[] = {{0, "Set"},  {1, "Adjust"}, {2, "Increment"}, {3, "Decrement"},
                                  {4, "Mute"}, {5, "Unmute"}, {255, "Noop"}};

// N is deduced from the table, so a new row needs no change here. The first matching row wins,
// which is why a number must not appear twice in one table.
template <size_t N>
std::string NameOf(const NameRow (&rows)[N], uint32_t value, const char* error) {
    for (const auto& row : rows)
        if (row.first == value) return row.second;
    throw std::runtime_error(error);
}

// The reverse search has the same rule for names: a repeated name would yield only the number of
// its first row.
template <size_t N>
uint32_t ValueOf(const NameRow (&rows)[N], const std::string& name, const char* error) {
    for (const auto& row : rows)
        if (name == row.second) return row.first;
    throw std::runtime_error(error);
}

// The gain converters have always reported with the update-type text; callers
// match on it, so it stays.
constexpr const char* kBadError = "Unrecognized CVAsyncErrorType";
constexpr const char* kBadData = "Unrecognized CVAsyncDataType";
constexpr const char* kBadUpdate = "Unrecognized CVAsyncUpdateType";

}  // namespace

namespace ky {
std::string CVAsyncErrorType2String(uint32_t value) { return NameOf(kErrorTypes, value, kBadError); }
std::string CVAsyncDataType2String(uint32_t value) { return NameOf(kDataTypes, value, kBadData); }
std::string CVAsyncUpdateType2String(uint32_t value) { return NameOf(kUpdateTypes, value, kBadUpdate); }
std::string CVGainType2String(uint32_t value) { return NameOf(kGainTypes, value, kBadUpdate); }

uint32_t String2CVAsyncErrorType(const std::string& name) { return ValueOf(kErrorTypes, name, kBadError); }
uint32_t String2CVAsyncDataType(const std::string& name) { return ValueOf(kDataTypes, name, kBadData); }
uint32_t String2CVAsyncUpdateType(const std::string& name) { return ValueOf(kUpdateTypes, name, kBadUpdate); }
uint32_t String2CVGainType(const std::string& name) { return ValueOf(kGainTypes, name, kBadUpdate); }
}  // namespace ky
