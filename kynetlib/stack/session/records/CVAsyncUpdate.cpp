/*
 * Starts a record in a fully defined state, so even list entries beyond the counts read as zero.
 */
#include "CVAsyncUpdate.h"

#include <cstring>

CVAsyncUpdate::CVAsyncUpdate()
    : to(0), from(0), msgClass(0), version(0), updateType(0), vm(0xFFFF), gainType(255), gainSetting(0),
      inputCount(0), outputCount(0), presetCount(0) {
    std::memset(inputs, 0, sizeof inputs);
    std::memset(outputs, 0, sizeof outputs);
    std::memset(presets, 0, sizeof presets);
}
