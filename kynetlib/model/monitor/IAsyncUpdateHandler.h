// The one interface through which notification records reach their
// consumers: the library's own (zone monitors, the model) and in-process C++
// callers (JPI functions). HandleAsyncData runs on the delivering thread;
// the record stays the caller's (a handler that keeps it keeps a clone).
// Part of the public header (installed beside it; C++ only).
#ifndef KYNETLIB_IASYNCUPDATEHANDLER_H
#define KYNETLIB_IASYNCUPDATEHANDLER_H

#include "CVAsyncData.h"

namespace ky {

class IAsyncUpdateHandler {
public:
    virtual ~IAsyncUpdateHandler() = default;
    virtual void HandleAsyncData(const ::CVAsyncData* data) = 0;
};

} // namespace ky

#endif
