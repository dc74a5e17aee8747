// Library information of the C interface: version, build date, interface
// and port lists, the library's own address, message names and code names.
#include "ExportFrame.h"
#include "ProcessCaptureLog.h"
#include "model/zones/ZoneRegistry.h"
#include "stack/core/KynetAnswerDebts.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/diag/MessageNameTable.h"
#include "stack/diag/ResultCodeNames.h"
#include "stack/link/EDriver.h"
#include "stack/link/PlatformCommMediator.h"

#include <cstring>
#include <mutex>
#include <string>

using ky::ExportFrame;
namespace rc = ky::rc;

static_assert(KYNET_ANSWER_DEBT_BOUND_MS == ky::KynetAnswerDebts::kBound.count(),
              "the public header names the library's bound");

namespace {

constexpr char kBuildDate[] = __DATE__;  // "Mmm dd yyyy"
static_assert(sizeof kBuildDate == 12);

// Appends text with its terminator at offset; the callers' size checks
// guarantee that it fits.
size_t Append(char* buffer, size_t offset, const char* text)
{
    const size_t length = std::strlen(text);
    std::memcpy(buffer + offset, text, length + 1);
    return offset + length;
}

} // namespace

KYNET_C_API uint32_t CVGetLibraryVersion(char* buffer, uint16_t size)
{
    if (size < 3) return rc::BufferOverflow;
    if (buffer == nullptr) return rc::BadValue;
    size_t end = Append(buffer, 0, "1");
    if (size > 6) end = Append(buffer, end, ".5");
    if (size > 8) Append(buffer, end, ".19");
    return rc::Success;
}

KYNET_C_API uint32_t CVGetDLLBuildDate(char* buffer, uint16_t size)
{
    if (buffer == nullptr) return rc::BadValue;
    // The whole text with its terminator, or nothing.
    if (size < sizeof kBuildDate) return rc::BufferOverflow;
    std::memcpy(buffer, kBuildDate, sizeof kBuildDate);
    return rc::Success;
}

KYNET_C_API int32_t DllMain(void*, uint32_t reason, void*)
{
    constexpr uint32_t kProcessDetach = 0;
    if (reason != kProcessDetach) return 1;
    // The library is being unloaded or the process ends: the capture log of
    // all traffic still has packets queued for its writer and an open file,
    // so it is closed now. The call waits for no request under way (one keeps
    // the library lock until its time-out), and in a forked child, which has
    // the parent's log but not its writer, it does nothing.
    try {
        ky::ProcessCaptureLog::Instance().Close();
    } catch (...) {
    }
    return 1;
}

KYNET_C_API uint32_t CVGetAvailableNICs(CVNameRow* rows, uint16_t count)
{
    if (count > 0 && rows == nullptr) return rc::BadValue;
    return ExportFrame::Guard(rc::Success, [&] {
        ky::EDriver::GetAdapterNames(rows, count);
        return rc::Success;
    });
}

KYNET_C_API uint32_t CVGetAvailableNICNames(CVNameRow* rows, uint16_t count)
{
    if (count > 0 && rows == nullptr) return rc::BadValue;
    return ExportFrame::Guard(rc::Success, [&] {
        ky::EDriver::GetAdapterDescriptions(rows, count);
        return rc::Success;
    });
}

KYNET_C_API uint32_t CVGetAvailableCommIDs(uint32_t type, int32_t* ids, uint16_t count)
{
    if (count > 0 && ids == nullptr) return rc::BadValue;
    return ExportFrame::Guard(rc::UnknownError, [&] {
        return ky::PlatformCommMediator::Instance().GetCommIDs(type, ids, count) ? rc::Success : rc::UnknownError;
    });
}

KYNET_C_API uint32_t CVGetAvailableCommIDNames(uint32_t type, CVNameRow* names, uint16_t count)
{
    if (count > 0 && names == nullptr) return rc::BadValue;
    return ExportFrame::Guard(rc::UnknownError, [&] {
        return ky::PlatformCommMediator::Instance().GetCommNames(type, names, count) ? rc::Success
                                                                                      : rc::UnknownError;
    });
}

KYNET_C_API uint32_t SetLibraryAddress(uint32_t address)
{
    return ExportFrame::Guard(rc::SystemError, [&] {
        std::lock_guard guard(ky::ZoneRegistry::Instance().Lock());
        return ky::KynetSocketManager::Instance(address).GetLibraryAddress() == address ? rc::Success
                                                                                         : rc::SystemError;
    });
}

KYNET_C_API uint32_t CVSetMsgFilePath(const char* path)
{
    if (path == nullptr) return rc::BadValue;
    return ExportFrame::Guard(rc::SystemError, [&] {
        std::lock_guard guard(ky::ZoneRegistry::Instance().Lock());
        return ky::MessageNameTable::LoadMessageFile(path) ? rc::Success : rc::SystemError;
    });
}

KYNET_C_API int32_t VBI_TranslateReturnType(uint32_t code, char* buffer, uint16_t size)
{
    if (buffer == nullptr || size == 0) return 0;
    try {
        const uint32_t family = code >> 24;
        const std::string name = family == 0xFD || family == 0xFE ? ky::ResultCodeNames::TranslatedName(code)
                                                                  : ky::ResultCodeNames::ResultCodeName(code);
        const size_t length = name.size() < size_t(size) - 1 ? name.size() : size_t(size) - 1;
        std::memcpy(buffer, name.data(), length);
        buffer[length] = 0;
        return static_cast<int32_t>(length);
    } catch (...) {
        buffer[0] = 0;
        return 0;
    }
}
