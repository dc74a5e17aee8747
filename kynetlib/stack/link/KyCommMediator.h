#pragma once
// Owner of the bottom of the transport stack: for the settings of the one
// open link it builds the frame (which builds its driver), links it under the
// upper link (the packet router) and tears it down again. The process uses
// its platform subclass (PlatformCommMediator); this base builds and tears
// down without a lock or an idle time of its own.
//
// Locks: one lock (rank 3 of CriticalSection.h, after the router's
// registration lock, before every chain-link lock) guards all state and is
// held for a whole build or tear-down, including the driver's thread start
// and stop. The mediator never calls back into the router's registration or
// the socket manager. A frame's receive thread takes no lock of rank 1 to 3,
// so tearing a link down while packets arrive cannot deadlock.
//
// Threads: Open and Close come from the threads that create and end sessions
// (through the router) and from the zone code; the settings calls from the
// zone code; Release from the platform mediator's idle thread.
#include "stack/core/CriticalSection.h"
#include "stack/core/ICommMediator.h"
#include "stack/core/WorkerThread.h"
#include "stack/link/AuthenticationSettings.h"
#include "stack/link/DriverSettings.h"

#include <cstdint>

namespace ky {

class PktHandlerChain;

class KyCommMediator : public ICommMediator {
public:
    static constexpr uint32_t kRowSize = 1024;     // a row holds at most 1023 characters and a NUL
    static constexpr uint32_t kMessageSize = 4096;
    static constexpr const char* kNoParlLayerText = "the command-language layer is not linked into this program";
    static constexpr uint32_t kMaxListCount = 255;
    using Row = char[kRowSize];

    KyCommMediator();
    // Does not tear a stack down (the platform mediator's destructor does).
    ~KyCommMediator() override;
    KyCommMediator(const KyCommMediator&) = delete;
    KyCommMediator& operator=(const KyCommMediator&) = delete;

    // The settings the next build uses; a built stack is not touched.
    virtual void SetSettings(const DriverSettings& settings);
    virtual void SetAuthentication(const AuthenticationSettings& authentication);
    // Port numbers (types 1, 3, 4, 5) or adapter indexes (type 2): ids gets
    // -1 in every entry, then the numbers found from entry 0 on.
    virtual bool GetCommIDs(uint32_t type, int32_t* ids, uint32_t count) = 0;
    // Port names ("COM %d") or adapter names, one per row.
    virtual bool GetCommNames(uint32_t type, Row* rows, uint32_t count) = 0;
    virtual bool GetCommDescriptions(uint32_t type, Row* rows, uint32_t count);
    // The settings of the built stack (of the last build).
    virtual DriverSettings GetSettings();
    virtual DriverSettings GetRequestedSettings();
    virtual AuthenticationSettings GetAuthentication();
    // Result code and text of the last authentication (0 and empty before);
    // of a command-language kind (3, 5) in a program without the
    // command-language layer (no CreateParlFrame), UnsupportedOnCommLink
    // (0xFD0D0005) and kNoParlLayerText, with ENOSYS as the system error.
    virtual uint32_t GetLastResult();
    virtual const char* GetLastMessage();
    // The system error number of the last build whose frame could not be
    // made (the driver's reason: a busy modem line, a refused connection,
    // a port in use), 0 after a build that made one.
    int GetLastSystemError();
    // One step of the idle countdown; true when it has run out (the stack is
    // then torn down unless it is kept open again).
    virtual bool Release();

    // True when a stack is built, kept open and its line has not hung up.
    bool IsOpen() override;
    // keepOpen true: builds the stack under `upper` when there is none, or
    // when the built one's line hung up (it is replaced). keepOpen false:
    // nothing uses the stack any more; the idle countdown gains a period,
    // and nothing is built (a link that failed to open is not tried again).
    bool Open(PktHandlerChain* upper, bool keepOpen) override;
    // Tears the stack down at once; true.
    bool Close() override;

protected:
    virtual void StartIdleTimer();
    virtual uint32_t IdleLoop();
    virtual bool Build(PktHandlerChain* upper, bool keepOpen);
    virtual void TearDown();
    // The frame for the settings' driver type, or null for a type that has
    // none here. Throws what the frame's driver throws.
    virtual PktHandlerChain* CreateFrame(const DriverSettings& settings);
    // Links the built frame under the stored upper link.
    bool LinkFrame(PktHandlerChain* upper, bool ok, bool built);
    // Under the lock: true when the built frame's line hung up.
    bool FrameIsDown() const;
    // Under the lock: unlinks and deletes a frame whose line hung up, so
    // that the next build opens the port afresh.
    void DropDeadFrame();

    PktHandlerChain* frame_ = nullptr; // owned
    PktHandlerChain* upper_ = nullptr; // not owned
    DriverSettings current_;
    DriverSettings requested_;
    AuthenticationSettings authentication_;
    CriticalSection lock_;
    WorkerThread::ThreadHandle idleThread_ = nullptr;
    uint32_t releaseCountdown_ = 0;
    uint32_t idlePeriod_ = 500;
    bool keepOpen_ = false;
    uint32_t lastResult_ = 0;
    char lastMessage_[kMessageSize] = {};
    int lastSystemError_ = 0;
    // Under the lock: CreateFrame, keeping the reason of a failure.
    PktHandlerChain* TryCreateFrame(const DriverSettings& settings);
};

} // namespace ky
