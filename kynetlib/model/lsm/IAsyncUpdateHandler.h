#pragma once
// The one interface through which notification records reach their
// consumers (zone monitors, the model's input handler, the dispatch centre).
// HandleAsyncData runs on the delivering thread; the record stays the
// caller's: a handler that keeps it beyond the call keeps a clone.
#include "CVAsyncData.h"

namespace ky {

class IAsyncUpdateHandler {
public:
    virtual ~IAsyncUpdateHandler() = default;
    virtual void HandleAsyncData(const CVAsyncData* data) = 0;
};

} // namespace ky
