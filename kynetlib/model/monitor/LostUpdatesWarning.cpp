/*
 * Builds the loss warning inside the object and recognises such a record again by its content.
 * Both directions use the same constants and format string, so a parsed count is accepted only if
 * printing it gives back the message exactly.
 */
#include "model/monitor/LostUpdatesWarning.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ky {
namespace {

constexpr const char* kFormat = "%" PRIu64 " updates lost: no memory to queue them";

} // namespace

LostUpdatesWarning::LostUpdatesWarning(uint64_t count)
{
    error_.errorType = kErrorType;
    error_.errRefinement = kRefinement;
    error_.errClass = kClass;
    error_.errCode = kCode;
    std::memset(error_.errMsg, 0, sizeof error_.errMsg);
    const int n = std::snprintf(error_.errMsg, sizeof error_.errMsg, kFormat, count);
    // snprintf leaves the terminator out of its result: a count of 5 gives 39 characters and a
    // length of 40.
    error_.pduLength = static_cast<uint16_t>(n > 0 ? n + 1 : 0);
    data_.header = &header_;
    data_.data = &error_;
    data_.dataType = 1;
}

uint64_t LostUpdatesWarning::CountIn(const CVAsyncData* record)
{
    if (record == nullptr || record->dataType != 1 || record->data == nullptr || record->header == nullptr)
        return 0;
    const CVAsyncHeader& h = *record->header;
    const auto& e = *static_cast<const CVAsyncError*>(record->data);
    if (h.to != 0 || h.from != 0 || e.errorType != kErrorType || e.errRefinement != kRefinement ||
        e.errClass != kClass || e.errCode != kCode)
        return 0;
    // One zero byte more than the message, so parsing stops even when the text fills its field.
    char text[CVAsyncError::kMsgSize + 1] = {};
    std::memcpy(text, e.errMsg, sizeof e.errMsg);
    char* end = nullptr;
    const uint64_t count = std::strtoull(text, &end, 10);
    if (end == text || count == 0) return 0;
    // Only the library's own text: a node's report of that code is not one.
    char expected[CVAsyncError::kMsgSize + 1] = {};
    // A message starting with "007" parses as 7 but prints as "7", so it yields 0.
    std::snprintf(expected, sizeof expected, kFormat, count);
    return std::strcmp(expected, text) == 0 ? count : 0;
}

} // namespace ky
