#pragma once
// Turns the product requests that a command-language zone's private session
// accepts into command-language text ("cl1i1o3,6t") and hands each command
// to its IParl output, which writes it to the line. It never answers a
// request: the system's echo comes back through Parl2KynetTranslator.
// Requests it does not override produce no text.
//
// Numbers: inputs, outputs and local presets are written 1-based, the level
// (the virtual-matrix number) and the global preset as they are. A command
// with an empty list, an unknown gain mode or a number that cannot be
// written 1-based (65535) is not sent.
//
// Threads: the operations run on the thread that delivered the request; the
// output setter takes the translator's lock, the operations read the output
// under it too.
#include "IParl.h"
#include "IKynetCVRequestHandler.h"

#include "stack/core/CriticalSection.h"

#include <cstdint>
#include <string>

namespace ky {

class Kynet2ParlTranslator : public IKynetCVRequestHandler {
public:
    static constexpr uint32_t kReplyCapacity = 1024;

    // Returns whether an output was set before.
    bool SetOutput(IParl* output);

    void RxExecuteSwitchRequest(uint16_t level, uint32_t target, uint16_t input, const uint16_t* outputs,
                                uint16_t count);
    void RxSwitchRequest(uint16_t level, uint32_t target, uint16_t inputCount, const uint16_t* inputs,
                         uint16_t outputCount, const uint16_t* outputs) override;
    void RxStatusRequest(uint16_t level, uint32_t target, uint16_t output);
    void RxMultiStatusRequest(uint16_t level, uint32_t target, const uint16_t* outputs, uint16_t count) override;
    void RxOutputStatusRangeRequest(uint16_t level, uint32_t target, uint16_t ignored, uint16_t count);
    void RxSourceDisconnectRequest(uint16_t level, uint32_t target, uint16_t count, const uint16_t* inputs) override;
    void RxDestinationDisconnectRequest(uint16_t level, uint32_t target, uint16_t count,
                                        const uint16_t* outputs) override;
    void RxExecuteLocalPresetsRequest(uint16_t level, uint32_t target, uint16_t count,
                                      const uint16_t* presets) override;
    void RxOneToAllRequest(uint16_t level, uint32_t target, uint16_t input) override;
    void RxInputGainRequest(uint16_t level, uint32_t target, uint8_t mode, uint16_t value, uint8_t count,
                            const uint16_t* inputs) override;
    void RxOutputGainRequest(uint16_t level, uint32_t target, uint8_t mode, uint16_t value, uint8_t count,
                             const uint16_t* outputs) override;
    void RxGetInputGainRequest(uint16_t level, uint32_t target, uint16_t input) override;
    void RxGetOutputGainRequest(uint16_t level, uint32_t target, uint16_t output) override;
    void RxDisconnectAllRequest(uint16_t level, uint32_t target) override;
    void RxGetSwitchListRequest(uint16_t level, uint32_t target, uint16_t input, uint16_t start) override;
    // The destination is the whole group address; the text carries only the number.
    void RxExecuteGlobalPresetRequest(uint32_t destination, uint32_t target, uint16_t preset) override;

private:
    IParl* Output();
    void Send(const std::string& text);
    // Appends the 1-based list; false when an entry cannot be written.
    static bool AppendList(std::string& text, const uint16_t* list, uint32_t count);
    void Gain(char side, uint16_t level, uint8_t mode, int16_t value, uint8_t count, const uint16_t* list);

    CriticalSection lock_;
    IParl* output_ = nullptr;
};

} // namespace ky
