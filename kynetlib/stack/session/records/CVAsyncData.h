#pragma once
#include "CVAsyncHeader.h"
#include <cstdint>

// The envelope a client receives: a header and one payload, a CVAsyncUpdate
// when dataType is 0 (StatusUpdate), a CVAsyncError when 1 (ErrorUpdate).
// The envelope does not own what it points at: its creator frees both.
struct CVAsyncData {
    CVAsyncHeader* header = nullptr;
    void* data = nullptr;
    uint32_t dataType = 0;  // CVAsyncDataType
};
