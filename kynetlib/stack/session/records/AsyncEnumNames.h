#pragma once
// The enumerations of the asynchronous records and their names, which are the
// values of the records' text form. Matching is exact and case-sensitive.
// Every converter throws std::runtime_error for a value or name it does not
// know ("Unrecognized CVAsync...Type").
#include "AsyncExport.h"
#include <cstdint>
#include <string>

enum CVAsyncDataType : uint32_t { StatusUpdate = 0, ErrorUpdate = 1 };

enum CVAsyncErrorType : uint32_t { AsyncWarning = 1, AsyncError = 2, AsyncAlarm = 3, AsyncPanic = 4 };

enum CVAsyncUpdateType : uint32_t {
    UpdateUnspecified = 0,
    UpdateChange = 1,
    UpdateChangeToAll = 2,
    UpdateDisconnectAll = 3,
    UpdateGainSet = 4,
    UpdateLocalPreset = 5,
    UpdateStatusInvalid = 6,
    UpdateVMHeartbeat = 7,
    UpdateGainDump = 8,
    UpdateStatus = 9,
    UpdateDSPSet = 12,
    UpdatePublishDiagnostic = 13,
};

enum CVGainType : uint32_t {
    GainSet = 0,
    GainAdjust = 1,
    GainIncrement = 2,
    GainDecrement = 3,
    GainMute = 4,
    GainUnmute = 5,
    GainNoop = 255,
};

namespace ky {
KY_ASYNC_EXPORT std::string CVAsyncErrorType2String(uint32_t value);
KY_ASYNC_EXPORT std::string CVAsyncDataType2String(uint32_t value);
KY_ASYNC_EXPORT std::string CVAsyncUpdateType2String(uint32_t value);
KY_ASYNC_EXPORT std::string CVGainType2String(uint32_t value);

KY_ASYNC_EXPORT uint32_t String2CVAsyncErrorType(const std::string& name);
KY_ASYNC_EXPORT uint32_t String2CVAsyncDataType(const std::string& name);
KY_ASYNC_EXPORT uint32_t String2CVAsyncUpdateType(const std::string& name);
KY_ASYNC_EXPORT uint32_t String2CVGainType(const std::string& name);
}  // namespace ky
