/*
 * Starts an error record with all-ones codes and an empty message.
 */
#include "CVAsyncError.h"

#include <cstring>

CVAsyncError::CVAsyncError()
    : errorType(0), errRefinement(0xFFFFFFFF), errClass(0xFFFFFFFF), errCode(0xFFFFFFFF), pduLength(0) {
    std::memset(errMsg, 0, sizeof errMsg);
}
