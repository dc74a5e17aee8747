#pragma once
// The status-dump request of one VM, as the model asks it of the system at
// zone activation: sends the request from a start index to a VM's group
// address and waits on the caller's thread for the system-attribute reply.
#include <cstdint>

namespace ky {

class ILSMStatusRequester {
public:
    static constexpr uint8_t kPageSize = 31;

    virtual ~ILSMStatusRequester() = default;
    // destination: 0x80000000 | VM number. entries has room for 31; on
    // success count holds the number delivered (at most 31). Returns the
    // request's return code (0xFF000000 success).
    virtual uint32_t TxGetSystemAttributeRequest(uint32_t destination, uint16_t start, uint16_t* entries,
                                                 uint8_t* count) = 0;
};

} // namespace ky
