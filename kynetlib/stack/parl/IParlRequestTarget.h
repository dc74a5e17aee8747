#pragma once
// The virtual-matrix requests the command-language device side executes, as
// the product session's request refinement offers them (same names and
// arguments). Each returns a result code, 0xFF000000 on success.
//
// Thread: the caller of SendCommand / SendChar; may block until the reply.
#include <cstdint>

namespace ky {

class IParlRequestTarget {
public:
    virtual ~IParlRequestTarget() = default;

    virtual uint32_t TxExecuteSwitchRequest(uint16_t input, const uint16_t* outputs, uint16_t count) = 0;
    virtual uint32_t TxSwitchRequest(const uint16_t* inputs, uint16_t inputCount, const uint16_t* outputs,
                                     uint16_t outputCount) = 0;
    virtual uint32_t TxStatusRequest(uint16_t output, uint16_t& input) = 0;
    virtual uint32_t TxSourceDisconnectRequest(const uint16_t* inputs, uint16_t count) = 0;
    virtual uint32_t TxDestinationDisconnectRequest(const uint16_t* outputs, uint16_t count) = 0;
    virtual uint32_t TxExecuteGlobalPresetRequest(uint16_t preset) = 0;
    virtual uint32_t TxExecuteLocalPresetsRequest(const uint16_t* presets, uint16_t count) = 0;
    virtual uint32_t TxDisconnectAllRequest() = 0;
    // count: in, the room in `list`; out, the entries written.
    virtual uint32_t TxGetSwitchListRequest(uint16_t input, uint16_t* list, uint16_t& count) = 0;
    virtual uint32_t TxGainRequest(const uint16_t* channels, uint8_t count, uint8_t mode, uint8_t channelType,
                                   int16_t value) = 0;
    virtual uint32_t TxGetGainRequest(uint16_t channel, uint8_t channelType, uint16_t& value) = 0;
    virtual uint32_t TxOneToAllRequest(uint16_t input) = 0;
};

} // namespace ky
