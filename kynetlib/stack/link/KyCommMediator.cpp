/*
 * Builds the stack for the one link, keeps it while it is in use, and takes it down on Close or
 * when the idle countdown runs out. Open goes through Build, which discards a hung-up frame, makes
 * a new one with TryCreateFrame where allowed, and joins it to the upper link in LinkFrame. Close
 * and Release end in TearDown. New settings wait in requested_ and reach current_ only with a
 * newly made frame. The protected steps take no lock themselves: they rely on their public callers
 * holding lock_.
 */
#include "stack/link/KyCommMediator.h"

#include "stack/core/PktHandlerChain.h"
#include "stack/link/KyEthernetFrame.h"
#include "stack/link/KyNullFrame.h"
#include "stack/link/KySerialFrame.h"
#include "stack/link/LoopBackFrame.h"
#include "stack/link/ParlFrameFactory.h"
#include "stack/link/TCPDriver.h"
#include "stack/link/UDPDriver.h"

#include "stack/core/KySystemError.h"
#include "stack/diag/ResultCode.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <mutex>

namespace ky {

KyCommMediator::KyCommMediator() : current_(kDriverLoopBack, 1), requested_(kDriverLoopBack, 1) {}

KyCommMediator::~KyCommMediator() = default;

void KyCommMediator::SetSettings(const DriverSettings& settings)
{
    std::lock_guard<CriticalSection> guard(lock_);
    requested_ = settings;
}

void KyCommMediator::SetAuthentication(const AuthenticationSettings& authentication)
{
    std::lock_guard<CriticalSection> guard(lock_);
    authentication_ = authentication;
}

bool KyCommMediator::GetCommDescriptions(uint32_t, Row*, uint32_t)
{
    return false;
}

DriverSettings KyCommMediator::GetSettings()
{
    std::lock_guard<CriticalSection> guard(lock_);
    return current_;
}

DriverSettings KyCommMediator::GetRequestedSettings()
{
    std::lock_guard<CriticalSection> guard(lock_);
    return requested_;
}

AuthenticationSettings KyCommMediator::GetAuthentication()
{
    std::lock_guard<CriticalSection> guard(lock_);
    return authentication_;
}

uint32_t KyCommMediator::GetLastResult()
{
    std::lock_guard<CriticalSection> guard(lock_);
    return lastResult_;
}

const char* KyCommMediator::GetLastMessage()
{
    return lastMessage_;
}

int KyCommMediator::GetLastSystemError()
{
    std::lock_guard<CriticalSection> guard(lock_);
    return lastSystemError_;
}

PktHandlerChain* KyCommMediator::TryCreateFrame(const DriverSettings& settings)
{
    lastResult_ = 0;
    const uint32_t type = settings.GetType();
    // Tested ahead of CreateFrame so that this case reports ENOSYS with a result code and text; a
    // null from CreateFrame would come out as a bare EINVAL.
    if ((type == kDriverParlSerial || type == kDriverParlModem) && CreateParlFrame == nullptr) {
        // A link this program cannot make fails where it is opened, by name.
        lastResult_ = rc::UnsupportedOnCommLink;
        std::snprintf(lastMessage_, sizeof lastMessage_, "%s", kNoParlLayerText);
        lastSystemError_ = ENOSYS;
        return nullptr;
    }
    try {
        PktHandlerChain* frame = CreateFrame(settings);
        // A null frame is a failure without an exception, hence EINVAL; a frame clears the error
        // number of an earlier attempt.
        lastSystemError_ = frame != nullptr ? 0 : EINVAL;
        return frame;
    } catch (const KySystemError& e) {
        lastSystemError_ = e.ErrorNumber(); // the port, socket or adapter is not there (yet)
    } catch (const std::exception&) {
        // A standard exception without a system error number is recorded as EIO and, like the one
        // above, does not travel on to the caller of Open.
        lastSystemError_ = EIO;
    }
    return nullptr;
}

bool KyCommMediator::IsOpen()
{
    std::lock_guard<CriticalSection> guard(lock_);
    return keepOpen_ && frame_ != nullptr && !FrameIsDown();
}

bool KyCommMediator::FrameIsDown() const
{
    // Only a serial frame can report a hang-up. For another frame type, or a null frame_, the cast
    // gives null and the line does not count as down.
    const auto* serial = dynamic_cast<const KySerialFrame*>(frame_);
    return serial != nullptr && serial->IsLinkDown();
}

void KyCommMediator::DropDeadFrame()
{
    if (frame_ == nullptr || !FrameIsDown())
        return;
    // Both directions are unlinked before the delete, so that neither side keeps a pointer to the
    // other. upper_ itself stays set, which lets Build put a replacement under the same upper
    // link.
    if (upper_ != nullptr)
        upper_->ClearLower();
    frame_->ClearUpper();
    PktHandlerChain* frame = frame_;
    frame_ = nullptr;
    delete frame;
}

bool KyCommMediator::Open(PktHandlerChain* upper, bool keepOpen)
{
    std::lock_guard<CriticalSection> guard(lock_);
    const bool result = Build(upper, keepOpen);
    // The countdown grows even when no frame was found. StartIdleTimer runs with lock_ held, so an
    // override must not wait there for a thread that needs this lock.
    if (!keepOpen) {
        ++releaseCountdown_;
        StartIdleTimer();
    }
    return result;
}

bool KyCommMediator::Close()
{
    std::lock_guard<CriticalSection> guard(lock_);
    TearDown();
    return true;
}

bool KyCommMediator::Release()
{
    std::lock_guard<CriticalSection> guard(lock_);
    bool result;
    // With one pending period, the first call lowers the countdown from 1 to 0 and returns false;
    // the second finds 0 and returns true.
    if (releaseCountdown_ == 0) {
        result = true;
        idleThread_ = nullptr; // the idle thread ends by itself
    } else {
        result = false;
        // Periods piled up by many opens are cut down: a countdown of 5 becomes 2 and then 1, so
        // two more calls reach the end.
        if (releaseCountdown_ > 2)
            releaseCountdown_ = 2;
        --releaseCountdown_;
    }
    // An Open with keepOpen true may have come during the countdown; the stack then stays up
    // although the result is true.
    if (result && !keepOpen_)
        TearDown();
    return result;
}

void KyCommMediator::StartIdleTimer() {}

uint32_t KyCommMediator::IdleLoop()
{
    return 0;
}

PktHandlerChain* KyCommMediator::CreateFrame(const DriverSettings& settings)
{
    // The caller owns the new frame. If a constructor throws, the new expression frees the memory
    // and no frame is returned.
    switch (settings.GetType()) {
    case kDriverLoopBack:
        return new LoopBackFrame(settings);
    case kDriverSerial:
    case kDriverModem: // the serial driver dials first
        return new KySerialFrame(settings);
    case kDriverEthernet:
        return new KyEthernetFrame(settings);
    case kDriverUdp:
        return new KyNullFrame<UDPDriver>(settings);
    case kDriverTcp:
        return new KyNullFrame<TCPDriver>(settings);
    case kDriverParlSerial:
    case kDriverParlModem:
        // Built by the command-language layer when it is linked in.
        return CreateParlFrame != nullptr ? CreateParlFrame(settings) : nullptr;
    default:
        return nullptr;
    }
}

bool KyCommMediator::LinkFrame(PktHandlerChain* upper, bool ok, bool built)
{
    // Without a frame the upper link is forgotten, so a later Open may bring a different one.
    if (frame_ == nullptr) {
        upper_ = nullptr;
        return false;
    }
    // The current settings describe the stack that is built: they change
    // only when a new frame is made, never for a frame kept from before.
    if (built)
        current_ = requested_;
    // ok is false when another upper link already holds the stack; its links are then left as they
    // are.
    if (ok) {
        upper->SetLower(frame_);
        frame_->SetUpper(upper);
    }
    return ok;
}

bool KyCommMediator::Build(PktHandlerChain* upper, bool keepOpen)
{
    // This must come first: a hung-up frame still in frame_ would make the test below skip the
    // creation of a new one.
    DropDeadFrame();
    keepOpen_ = keepOpen;
    if (upper_ == nullptr)
        upper_ = upper;
    const bool ok = upper_ == upper;
    bool built = false;
    // Only a user of the link builds it: a release (keepOpen false) that finds
    // no frame, because the last build failed, must not try again.
    if (ok && frame_ == nullptr && keepOpen) {
        frame_ = TryCreateFrame(requested_); // null: the link is not open
        built = frame_ != nullptr;
    }
    LinkFrame(upper, ok, built);
    return frame_ != nullptr;
}

void KyCommMediator::TearDown()
{
    // Each pointer is tested, so this also works when nothing was built, and a repeated call finds
    // nothing left to delete.
    if (upper_ != nullptr)
        upper_->ClearLower();
    if (frame_ != nullptr) {
        frame_->ClearUpper();
        PktHandlerChain* frame = frame_;
        frame_ = nullptr;
        delete frame; // stops and deletes its driver
    }
    frame_ = nullptr;
    upper_ = nullptr;
    keepOpen_ = false;
    releaseCountdown_ = 0;
}

} // namespace ky
