#pragma once
// The one link of the process as the zones see it: open it for a zone's
// settings, close it, and keep the link session (0x8000FFFF) that holds a
// kept-open link up between calls. MediatorLinkOwner is the process's; tests
// may install another through ZoneRegistry. Called with the registry lock
// held, on the caller's thread.
#include "stack/link/AuthenticationSettings.h"
#include "stack/link/DriverSettings.h"

#include <cstdint>

namespace ky {

class ILinkOwner {
public:
    virtual ~ILinkOwner() = default;
    // The checks and codes of OpenCommLink (see ZoneInitialisation.h).
    virtual uint32_t Open(const DriverSettings& settings, const AuthenticationSettings& auth) = 0;
    virtual bool IsOpen() = 0;
    // Deletes the link session, then closes the link; harmless when closed.
    virtual void Close() = 0;
    virtual void CreateLinkSession() = 0;
};

} // namespace ky
