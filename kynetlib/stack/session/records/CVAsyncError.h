/*
 * An error record: a node's error report, or a notice of the library's own
 * (a loss warning). Plain C layout (C99 and C++), one definition for the
 * library and its clients. In C++ the library's exported constructor makes
 * it with error type 0, refinement, class and code 0xFFFFFFFF, an empty
 * message and PDU length 0.
 */
#ifndef KYNETLIB_CVASYNCERROR_H
#define KYNETLIB_CVASYNCERROR_H

#include "AsyncExport.h"

#include <stdint.h>

struct CVAsyncError {
#ifdef __cplusplus
    static constexpr int kMsgSize = 128;

    KY_ASYNC_EXPORT CVAsyncError();
#endif
    uint32_t errorType;     /* CVAsyncErrorType: 1 Warning, 2 Error, 3 Alarm, 4 Panic */
    uint32_t errRefinement; /* a node's report: its protocol class; 0xFFFFFFFF: none */
    uint32_t errClass;
    uint32_t errCode;
    char errMsg[128];       /* the message, 0-terminated */
    /* The message's length as the report carried it, at most 127: the bytes
     * of its text, its closing zero byte counted when the report carried one
     * (a node's text report and the library's loss warning do, the power-status
     * texts do not). */
    uint16_t pduLength;
};

#endif
