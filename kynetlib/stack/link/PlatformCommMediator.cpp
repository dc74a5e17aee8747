#include "stack/link/PlatformCommMediator.h"

#include "serial/ComPortName.h"
#include "stack/core/PktHandlerChain.h"
#include "stack/link/EDriver.h"
#include "stack/link/KyNullFrame.h"
#include "stack/link/PlainTextAuthenticator.h"
#include "stack/link/TCPDriver.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace ky {

namespace {
constexpr uint32_t kInvalidAuthenticationType = 0xFD0F0002;
constexpr char kInvalidAuthenticationText[] = "Invalid AuthenticationSettings type.";
} // namespace

// One idle thread's own record: its handle, filled in under the mediator's
// lock right after the start, so that the thread can let itself go.
struct PlatformCommMediator::IdleRun {
    WorkerThread::ThreadHandle handle = nullptr;
};

PlatformCommMediator& PlatformCommMediator::Instance()
{
    // Never destroyed: routers, sessions and worker threads may outlive
    // static destruction at exit.
    static PlatformCommMediator* instance = [] {
        auto* mediator = new PlatformCommMediator;
        ICommMediator::SetPlatform(mediator);
        return mediator;
    }();
    return *instance;
}

PlatformCommMediator::PlatformCommMediator() = default;

PlatformCommMediator::~PlatformCommMediator()
{
    {
        std::lock_guard<CriticalSection> guard(lock_);
        shuttingDown_ = true;
    }
    idleWake_.signal();
    {
        std::unique_lock<std::mutex> lock(idleCountMutex_);
        idleCountChanged_.wait(lock, [this] { return idleThreads_ == 0; });
    }
    std::lock_guard<CriticalSection> guard(lock_);
    TearDown();
}

bool PlatformCommMediator::Build(PktHandlerChain* upper, bool keepOpen)
{
    std::lock_guard<CriticalSection> guard(lock_);
    DropDeadFrame();
    keepOpen_ = keepOpen;
    if (upper_ == nullptr)
        upper_ = upper;
    const bool ok = upper_ == upper;
    bool built = false;
    // Only a user of the link builds it: a release (keepOpen false) that finds
    // no frame, because the last build failed, must not dial or connect again.
    if (ok && frame_ == nullptr && keepOpen) {
        if (requested_.GetType() == kDriverTcp && authentication_.GetType() == AuthenticationSettings::kNone) {
            lastResult_ = kInvalidAuthenticationType;
            std::snprintf(lastMessage_, sizeof lastMessage_, "%s", kInvalidAuthenticationText);
            return false;
        }
        // Null when the driver could not open its port, socket or adapter.
        frame_ = TryCreateFrame(requested_);
        if (frame_ != nullptr && requested_.GetType() == kDriverTcp)
            AuthenticateFrame();
        built = frame_ != nullptr;
    }
    return LinkFrame(upper, ok, built);
}

void PlatformCommMediator::AuthenticateFrame()
{
    bool ok = false;
    // The exchange's messages are not packets: the frame hands them up as read.
    auto* stream = dynamic_cast<KyNullFrame<TCPDriver>*>(frame_);
    if (stream != nullptr)
        stream->SetRawDelivery(true);
    {
        PlainTextAuthenticator authenticator(frame_, authentication_, authenticationStepTimeout_);
        ok = authenticator.Authenticate();
        lastResult_ = authenticator.GetResult();
        std::snprintf(lastMessage_, sizeof lastMessage_, "%s", authenticator.GetMessage().c_str());
    } // unlinks itself from the frame
    if (stream != nullptr)
        stream->SetRawDelivery(false);
    if (!ok) {
        PktHandlerChain* frame = frame_;
        frame_ = nullptr;
        delete frame;
    }
}

void PlatformCommMediator::SetAuthenticationStepTimeout(uint32_t milliseconds)
{
    std::lock_guard<CriticalSection> guard(lock_);
    authenticationStepTimeout_ = milliseconds;
}

void PlatformCommMediator::TearDown()
{
    std::lock_guard<CriticalSection> guard(lock_);
    KyCommMediator::TearDown();
}

void PlatformCommMediator::StartIdleTimer()
{
    std::lock_guard<CriticalSection> guard(lock_);
    if (idleThread_ != nullptr || shuttingDown_)
        return;
    auto* run = new IdleRun;
    {
        std::lock_guard<std::mutex> count(idleCountMutex_);
        ++idleThreads_;
    }
    // The wake only ends a thread when the mediator shuts down; a wake left
    // from an earlier thread must not cut this one's first period short.
    idleWake_.reset();
    run->handle = WorkerThread::Instance().Start(
        [this, run] {
            IdleThreadBody(run);
            return 0u;
        },
        -2, "comm mediator idle");
    if (run->handle == nullptr) {
        delete run;
        {
            std::lock_guard<std::mutex> count(idleCountMutex_);
            --idleThreads_;
            idleCountChanged_.notify_all();
        }
        TearDown();
        return;
    }
    idleThread_ = run->handle;
}

void PlatformCommMediator::IdleThreadBody(IdleRun* run)
{
    IdleLoop();
    WorkerThread::ThreadHandle self;
    {
        std::lock_guard<CriticalSection> guard(lock_);
        self = run->handle;
        if (idleThread_ == self)
            idleThread_ = nullptr;
    }
    delete run;
    WorkerThread::Instance().Stop(self, 0); // on itself: lets the thread go
    // Notified under the mutex: the destructor may free the mediator as soon
    // as it sees the count drop. Nothing of the mediator is touched after.
    std::lock_guard<std::mutex> count(idleCountMutex_);
    --idleThreads_;
    idleCountChanged_.notify_all();
}

uint32_t PlatformCommMediator::IdleLoop()
{
    try {
        for (;;) {
            idleWake_.timedwait(idlePeriod_);
            {
                std::lock_guard<CriticalSection> guard(lock_);
                if (shuttingDown_)
                    return 0;
            }
            if (Release())
                return 0;
        }
    } catch (...) {
        // Anything thrown ends the idle thread; the stack stays as it is.
    }
    return 0;
}

std::vector<uint32_t> PlatformCommMediator::ProbeComPorts(uint32_t count)
{
    return plat::ComPortName::ExistingPorts(count);
}

namespace {

bool IsPortType(uint32_t type)
{
    return type == kDriverSerial || type == kDriverParlSerial || type == kDriverModem || type == kDriverParlModem;
}

} // namespace

bool PlatformCommMediator::GetCommIDs(uint32_t type, int32_t* ids, uint32_t count)
{
    if (count > kMaxListCount || (ids == nullptr && count > 0))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = -1;
    if (IsPortType(type)) {
        const std::vector<uint32_t> ports = ProbeComPorts(count);
        for (size_t i = 0; i < ports.size() && i < count; ++i)
            ids[i] = static_cast<int32_t>(ports[i]);
        return !ports.empty();
    }
    if (type == kDriverEthernet) {
        std::unique_ptr<EDriver::Row[]> names(new EDriver::Row[kMaxListCount]);
        EDriver::GetAdapterNames(names.get(), kMaxListCount);
        for (uint32_t i = 0; i < count && names[i][0] != '\0'; ++i)
            ids[i] = static_cast<int32_t>(i);
        return true;
    }
    return false;
}

bool PlatformCommMediator::GetCommNames(uint32_t type, Row* rows, uint32_t count)
{
    if (count > kMaxListCount || (rows == nullptr && count > 0))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        rows[i][0] = '\0';
    if (IsPortType(type)) {
        const std::vector<uint32_t> ports = ProbeComPorts(count);
        for (size_t i = 0; i < ports.size() && i < count; ++i)
            std::snprintf(rows[i], kRowSize, "COM %u", ports[i]);
        return !ports.empty();
    }
    if (type == kDriverEthernet) {
        EDriver::GetAdapterNames(rows, count);
        return true;
    }
    return false;
}

bool PlatformCommMediator::GetCommDescriptions(uint32_t type, Row* rows, uint32_t count)
{
    if (IsPortType(type))
        return GetCommNames(type, rows, count);
    if (count > kMaxListCount || (rows == nullptr && count > 0))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        rows[i][0] = '\0';
    if (type != kDriverEthernet)
        return false;
    EDriver::GetAdapterDescriptions(rows, count);
    return true;
}

} // namespace ky
