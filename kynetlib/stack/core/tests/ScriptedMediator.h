#pragma once
// Test stand-in for the comm mediator (not shipped): Open(upper, true) wires
// the given link under the router (upper->SetLower(link), link->SetUpper(upper));
// Open(upper, false) only records that the stack may go (call ReleaseNow() to
// let it go, as the idle time-out would); Close() unwires at once.
// The link may be null: the stack is then "open" with nothing below.
#include "stack/core/CriticalSection.h"
#include "stack/core/ICommMediator.h"

#include <atomic>

namespace ky {
class PktHandlerChain;
}

namespace ky::test {

class ScriptedMediator : public ICommMediator {
public:
    explicit ScriptedMediator(PktHandlerChain* link = nullptr) : link_(link) {}

    bool IsOpen() override;
    bool Open(PktHandlerChain* upper, bool keepOpen) override;
    bool Close() override;

    // Tears the stack down when it is no longer kept open; true when it did.
    bool ReleaseNow();
    bool IsBuilt();

    std::atomic<int> keepOpenCalls{0};
    std::atomic<int> releaseCalls{0};
    std::atomic<int> builds{0};
    std::atomic<int> closes{0};

private:
    void TearDown();

    CriticalSection lock_;
    PktHandlerChain* link_;
    PktHandlerChain* upper_ = nullptr;
    bool built_ = false;
    bool keepOpen_ = false;
};

} // namespace ky::test
