#pragma once
// The process's link through PlatformCommMediator: opening checks that no
// other link is up, hands the mediator the settings, lets a product session
// to 0x80000000 build the stack and compares the settings it was built with.
#include "ILinkOwner.h"

#include <memory>

namespace ky {

class KynetSession;

class MediatorLinkOwner : public ILinkOwner {
public:
    MediatorLinkOwner();
    ~MediatorLinkOwner() override;
    uint32_t Open(const DriverSettings& settings, const AuthenticationSettings& auth) override;
    bool IsOpen() override;
    void Close() override;
    void CreateLinkSession() override;

private:
    std::unique_ptr<KynetSession> linkSession_;
};

} // namespace ky
