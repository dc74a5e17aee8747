/*
 * Opens, keeps and closes the one communication link that PlatformCommMediator holds for the
 * process. Open gives the mediator its settings, lets a temporary session bring the link up, and
 * turns a failure into a result code for the caller. CreateLinkSession may then hold a session of
 * its own, which Close drops before the link.
 */
#include "MediatorLinkOwner.h"

#include "stack/diag/ResultCode.h"
#include "stack/link/PlatformCommMediator.h"
#include "stack/session/KynetSession.h"
#include "stack/session/corvane/KynetCorvaneSession.h"

#include <cerrno>

namespace ky {
namespace {
uint32_t FailureOfKind(uint32_t type)
{
    // Also serves as the check of the type: BadValue means an unknown kind, and Open returns
    // before touching the mediator.
    switch (type) {
    case 1: case 3: return rc::SerialPortUnavailable;
    case 2: return rc::NICUnavailable;
    case 4: case 5: return rc::CommunicationFailure;
    case 6: return rc::UDPUnavailable;
    case 7: return rc::TCPUnavailable;
    default: return rc::BadValue;
    }
}
} // namespace

MediatorLinkOwner::MediatorLinkOwner() = default;
MediatorLinkOwner::~MediatorLinkOwner() = default;

uint32_t MediatorLinkOwner::Open(const DriverSettings& settings, const AuthenticationSettings& auth)
{
    const uint32_t failure = FailureOfKind(settings.GetType());
    if (failure == rc::BadValue) return failure;
    PlatformCommMediator& mediator = PlatformCommMediator::Instance();
    if (mediator.IsOpen()) return failure;  // one link per process
    if (settings.GetType() == kDriverTcp) mediator.SetAuthentication(auth);
    // The settings must be in place before the probe session is constructed, because that
    // construction builds the link from them.
    mediator.SetSettings(settings);
    {
        KynetCorvaneSession probe(0x80000000);
        if (mediator.IsOpen() && mediator.GetSettings() == settings) return rc::Success;
    }
    // The caller's last system error names why the link could not be made
    // (a busy modem line, a refused connection, a port in use).
    if (const int reason = mediator.GetLastSystemError(); reason != 0) errno = reason;
    // A cause listed here wins over the general code of the kind. With type 7, 0xFD0F0001 gives
    // InvalidPassword, while an unlisted result gives TCPUnavailable.
    switch (mediator.GetLastResult()) {
    case 0xFD0F0002: return rc::AuthenticationFailure;
    case 0xFD0F0000: return rc::InvalidUserName;
    case 0xFD0F0001: return rc::InvalidPassword;
    case rc::UnsupportedOnCommLink: return rc::UnsupportedOnCommLink;  // the kind's layer is not linked
    default: return failure;
    }
}

bool MediatorLinkOwner::IsOpen() { return PlatformCommMediator::Instance().IsOpen(); }

void MediatorLinkOwner::Close()
{
    // The session goes first, while the link it was made on still exists.
    linkSession_.reset();
    PlatformCommMediator::Instance().Close();
}

void MediatorLinkOwner::CreateLinkSession()
{
    if (!linkSession_) linkSession_ = std::make_unique<KynetSession>(0x8000FFFF, 0, nullptr);
}

} // namespace ky
