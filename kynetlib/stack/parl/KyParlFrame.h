#pragma once
// Bottom of the chain of a command-language zone (driver types 3 and 5), in
// the place of a serial frame. It frames no packets: every packet that
// comes down is handed up a private stack (inverter, private socket,
// KynetParlSession), whose request translator writes the command text to
// the serial driver; text from the line goes to the session's answer
// translator, whose events climb back through the inverter into this frame
// and up to the router as if they had come from a real link.
//
// A request that puts no text on the line and is not answered at once is
// refused at its send with UnsupportedOnCommLink (the transmit result its
// sender sees), so that no caller waits out a time-out for it; one whose
// commands do not all find room in the line's queue beside commands that
// still wait is refused with AnswersOwed, none of them written.
//
// Threads: the transmit hook and SendCommand run on the sender's thread;
// OnDriverData on the serial driver's receive thread. The driver is stopped
// (2000 ms) before anything else is taken down, so no receive callback
// reaches a half-destroyed frame.
#include "IParl.h"
#include "KynetParlSession.h"

#include "stack/core/IKynetSessionActivator.h"
#include "stack/core/KynetSocket.h"
#include "stack/core/PktHandlerChain.h"
#include "stack/core/PktHandlerTxInverter.h"
#include "stack/link/CommDriverClient.h"
#include "stack/link/SerialDriver.h"

#include <memory>

namespace ky {

class KyParlFrame : public IParl,
                    public IKynetSessionActivator,
                    public PktHandlerChain,
                    public CommDriverClient<SerialDriver> {
public:
    // Throws KySystemError when the port cannot be opened or dialled.
    explicit KyParlFrame(const DriverSettings& settings);
    ~KyParlFrame() override;

    // --- IParl: the device side of the private session
    bool SendCommand(const char* text, int32_t length, char* reply, uint32_t* capacity) override;
    bool SendChar(uint8_t character, char* reply, uint32_t* capacity) override;
    bool ReceiveData(const uint8_t* bytes, int32_t count) override;
    bool ReceiveChar(uint8_t character) override;

    // --- activates its own session only
    bool ActivateSession(IKynetSessionEndpoint* session) override;
    bool ReaddressSession(IKynetSessionEndpoint* session, uint32_t oldAddress) override;
    bool DeactivateSession(IKynetSessionEndpoint* session) override;

    // The bottom of the chain: stores nothing, returns 4.
    uint32_t SetLower(IPktHandler* link) override;

    void OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind) override;

    // The transmit result of a request that puts no text on the line and
    // draws no answer (UnsupportedOnCommLink): the session's send returns it.
    static constexpr uint32_t kUnsupportedOnLink = 0xFD0D0005;
    // The transmit result of a request whose commands did not all fit in
    // KynetParlSession::kMaxQueued beside commands on the line still waiting
    // for their answers (AnswersOwed): none of them was written.
    static constexpr uint32_t kAnswersAwaited = 0xFD0D0012;

    KynetParlSession& Session() { return *session_; }
    // True once the driver's line hung up (any thread).
    bool IsLinkDown() const { return GetDriver()->IsLinkDown(); }

protected:
    uint32_t OnTransmit(PktBuffer** packet) override;

private:
    std::unique_ptr<KynetSocket> socket_;
    std::unique_ptr<PktHandlerTxInverter> inverter_;
    std::unique_ptr<KynetParlSession> session_;
};

} // namespace ky
