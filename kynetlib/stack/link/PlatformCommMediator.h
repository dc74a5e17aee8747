#pragma once
// The process-wide comm mediator: builds the link under its lock, catches a
// frame that cannot be built (the link is then not open), and closes a link
// that no socket uses any more after an idle time of two to three periods of
// 500 ms. A TCP link is authenticated (PlainTextAuthenticator) before it is
// linked under the router; a link that fails is not built, and the result
// code and text stay as GetLastResult / GetLastMessage. It also lists the COM
// ports a client may choose from (the mapped ports that exist, see
// plat::ComPortName) and the packet-capture adapters (raw Ethernet).
//
// Threads: the idle thread (priority -2) runs IdleLoop; it waits on a wake
// that the destructor signals, so it never has to be killed. Everything else
// as KyCommMediator (one lock, rank 3).
#include "stack/core/KySemaphore.h"
#include "stack/link/KyCommMediator.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ky {

class PlatformCommMediator : public KyCommMediator {
public:
    // The process's mediator, built on first use and installed as the
    // platform mediator of the packet routers (ICommMediator::SetPlatform).
    static PlatformCommMediator& Instance();

    // A separate mediator (tests): not installed anywhere.
    PlatformCommMediator();
    // Ends the idle thread and tears the stack down.
    ~PlatformCommMediator() override;

    bool GetCommIDs(uint32_t type, int32_t* ids, uint32_t count) override;
    bool GetCommNames(uint32_t type, Row* rows, uint32_t count) override;
    bool GetCommDescriptions(uint32_t type, Row* rows, uint32_t count) override;

    // The port numbers 1..count that exist on this machine, ascending.
    std::vector<uint32_t> ProbeComPorts(uint32_t count);

    // How long each step of a TCP link's authentication waits for the
    // server (30000 ms unless set; tests shorten it).
    void SetAuthenticationStepTimeout(uint32_t milliseconds);

protected:
    void StartIdleTimer() override;
    uint32_t IdleLoop() override;
    bool Build(PktHandlerChain* upper, bool keepOpen) override;
    void TearDown() override;

private:
    struct IdleRun;
    void IdleThreadBody(IdleRun* run);
    // Runs the exchange over the new TCP frame; deletes the frame when it
    // fails. Under the lock.
    void AuthenticateFrame();

    uint32_t authenticationStepTimeout_ = 30000;

    KySemaphore idleWake_;
    bool shuttingDown_ = false;              // under lock_
    std::mutex idleCountMutex_;
    std::condition_variable idleCountChanged_;
    int idleThreads_ = 0;                    // under idleCountMutex_
};

} // namespace ky
