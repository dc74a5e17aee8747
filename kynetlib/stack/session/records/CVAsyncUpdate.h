#pragma once
#include "AsyncExport.h"
#include <cstdint>

// A status update handed to clients. The three lists are used by update type:
// inputs/outputs for switches, VM/master-processor/source for heartbeats, and
// for a publish diagnostic the text (inputs, as bytes) and its id, verbosity,
// packet number and count (outputs[0..2]).
struct CVAsyncUpdate {
    static constexpr int kListSize = 128;

    KY_ASYNC_EXPORT CVAsyncUpdate();

    uint32_t to;
    uint32_t from;
    uint8_t msgClass;
    uint8_t version;
    uint32_t updateType;  // CVAsyncUpdateType
    uint32_t vm;          // 0xFFFF: none
    uint32_t gainType;    // CVGainType, 255 Noop
    int16_t gainSetting;
    uint16_t inputs[kListSize];
    uint16_t inputCount;
    uint16_t outputs[kListSize];
    uint16_t outputCount;
    uint16_t presets[kListSize];
    uint16_t presetCount;
};
