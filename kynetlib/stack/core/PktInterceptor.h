#pragma once
// Registration record of an interceptor: the handler and the mask of points
// it watches. Owned by whoever registers it.
#include <cstdint>

namespace ky {

class IPktInterceptorHandler;

struct PktInterceptor {
    static constexpr uint32_t RxBefore = 1;   // receive, before the link's own processing
    static constexpr uint32_t RxAfter = 2;    // receive, after it
    static constexpr uint32_t TxBefore = 4;   // transmit, before
    static constexpr uint32_t TxAfter = 8;    // transmit, after

    IPktInterceptorHandler* handler = nullptr;
    uint32_t points = 0;
};

} // namespace ky
