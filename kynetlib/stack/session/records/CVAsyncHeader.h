/*
 * Who sent a notification to whom. Plain C layout (C99 and C++), one
 * definition for the library and its clients; zeroed when made in C++.
 * Owned by whoever created the envelope (CVAsyncData) that points at it.
 */
#ifndef KYNETLIB_CVASYNCHEADER_H
#define KYNETLIB_CVASYNCHEADER_H

#include "AsyncExport.h"

#include <stdint.h>

struct CVAsyncHeader {
    uint32_t to KY_RECORD_ZERO;      /* destination address (a node, or the group 0x80000000 | vm) */
    uint32_t from KY_RECORD_ZERO;    /* source address */
    uint8_t msgClass KY_RECORD_ZERO; /* protocol class byte of the packet */
    uint8_t version KY_RECORD_ZERO;  /* protocol version byte of the packet */
};

#endif
