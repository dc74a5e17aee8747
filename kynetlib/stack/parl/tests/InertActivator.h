#pragma once
// Test double: an activator that attaches nothing (the session keeps the
// transmit protocol it is given).
#include "stack/core/IKynetSessionActivator.h"

namespace ky::test {

class InertActivator : public IKynetSessionActivator {
public:
    bool ActivateSession(IKynetSessionEndpoint*) override { return true; }
    bool ReaddressSession(IKynetSessionEndpoint*, uint32_t) override { return true; }
    bool DeactivateSession(IKynetSessionEndpoint*) override { return true; }

    // One for every double (it has no state).
    static InertActivator& Shared()
    {
        static InertActivator shared;
        return shared;
    }
};

}  // namespace ky::test
