#pragma once
#include "AsyncExport.h"
#include <cstdint>

// An error report handed to clients.
struct CVAsyncError {
    static constexpr int kMsgSize = 128;

    KY_ASYNC_EXPORT CVAsyncError();

    uint32_t errorType;      // CVAsyncErrorType (severity)
    uint32_t errRefinement;  // 0xFFFFFFFF: none
    uint32_t errClass;
    uint32_t errCode;
    char errMsg[kMsgSize];   // 0-terminated
    uint16_t pduLength;      // meaningful characters in errMsg (at most 127)
};
