/*
 * A status update. Plain C layout (C99 and C++), one definition for the
 * library and its clients. In C++ the library's exported constructor makes
 * it with update type 0, vm 0xFFFF, gain type 255 and gain 0, every list
 * entry and count 0.
 *
 * updateType: 1 Change, 2 ChangeToAll, 3 DisconnectAll, 4 GainSet,
 * 5 LocalPreset, 6 StatusInvalid, 7 VMHeartbeat, 8 GainDump, 9 Status,
 * 12 DSPSet, 13 PublishDiagnostic; 0 unspecified. The three lists of at most
 * 128 entries, with their counts, are used by update type: inputs and
 * outputs of switches (the sources and destinations), presets; for a
 * heartbeat the matrix numbers, master-processor numbers and sources; for a
 * publish diagnostic the text as bytes in inputs (inputCount its length in
 * bytes) and, in outputs[0..2], its publisher id, verbosity and packet
 * number, packet count.
 */
#ifndef KYNETLIB_CVASYNCUPDATE_H
#define KYNETLIB_CVASYNCUPDATE_H

#include "AsyncExport.h"

#include <stdint.h>

struct CVAsyncUpdate {
#ifdef __cplusplus
    static constexpr int kListSize = 128;

    KY_ASYNC_EXPORT CVAsyncUpdate();
#endif
    uint32_t to;
    uint32_t from;
    uint8_t msgClass;
    uint8_t version;
    uint32_t updateType; /* CVAsyncUpdateType */
    uint32_t vm;         /* the matrix: the low 16 bits of a group destination; 0xFFFF: none */
    uint32_t gainType;   /* CVGainType; 255 Noop */
    int16_t gainSetting;
    uint16_t inputs[128];
    uint16_t inputCount;
    uint16_t outputs[128];
    uint16_t outputCount;
    uint16_t presets[128];
    uint16_t presetCount;
};

#endif
