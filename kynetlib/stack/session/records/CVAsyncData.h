/*
 * The envelope a data callback receives: a header and one payload, a
 * CVAsyncUpdate when dataType is 0 (StatusUpdate), a CVAsyncError when 1
 * (ErrorUpdate). Plain C layout (C99 and C++), one definition for the
 * library and its clients; zeroed when made in C++. The envelope does not
 * own what it points at: its creator frees both. A client's callback gets it
 * valid only during the call.
 */
#ifndef KYNETLIB_CVASYNCDATA_H
#define KYNETLIB_CVASYNCDATA_H

#include "AsyncExport.h"
#include "CVAsyncHeader.h"

#include <stdint.h>

struct CVAsyncData {
    struct CVAsyncHeader* header KY_RECORD_ZERO;
    void* data KY_RECORD_ZERO;
    uint32_t dataType KY_RECORD_ZERO; /* CVAsyncDataType */
};

#endif
