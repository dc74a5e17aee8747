/*
 * A client's request for a zone's logical switching model, the record of the
 * C interface. Plain C layout (C99 and C++), one definition for the library
 * and its clients, part of the public header (installed beside it); zeroed
 * when made in C++.
 */
#ifndef KYNETLIB_LSMDESCRIPTOR_H
#define KYNETLIB_LSMDESCRIPTOR_H

#include "AsyncExport.h"
#include "CVAsyncUpdate.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif
#include <stdint.h>

/* A request for the zone's logical switching model: the model file, whether
 * to discover the system even when the file exists, a status callback
 * (called on the library's dispatch thread while the zone is active; false
 * or a throw disables it for good), and the result the zone creation writes
 * (0xFF000000 or 0xFD0D000A). What a slow status callback has not taken yet
 * waits in the dispatch thread's queue as compact copies: at most 84 bytes
 * and 2 per entry of its lists for each update behind (96 bytes for a
 * status update of four switches); when memory for it runs out, the loss is counted and
 * traced as for the monitors' callbacks (see Callbacks in KynetLib.h), and a
 * status callback sees the updates before and after the gap. */
typedef bool (*CVModelStatusCallback)(const struct CVAsyncUpdate* update);
typedef struct LSMDescriptor {
    char* lsmFilepath KY_RECORD_ZERO;
    uint8_t alwaysDiscover KY_RECORD_ZERO;
    CVModelStatusCallback callback KY_RECORD_ZERO;
    uint32_t result KY_RECORD_ZERO;
} LSMDescriptor;

#endif
