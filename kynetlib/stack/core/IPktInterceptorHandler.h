#pragma once
// Watcher of the packets passing a chain link (capture logs, traffic
// monitors). Called with the link's interceptor lock held, on the receive
// thread for points 1 and 2 and on the sender's thread for points 4 and 8:
// it must not block, and must not wait for a thread that adds or removes
// interceptors on the same link. Returning the pass code (3 on receive, 8 on
// transmit) lets the packet go on; any other value stops it there.
// Not owned by the chain: whoever registers it keeps it alive until removed.
#include <cstdint>

namespace ky {

class PktBuffer;

class IPktInterceptorHandler {
public:
    virtual uint32_t Intercept(uint32_t point, PktBuffer* packet) = 0;

protected:
    ~IPktInterceptorHandler() = default;
};

} // namespace ky
