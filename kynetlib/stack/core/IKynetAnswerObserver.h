#pragma once
// Told of every answer (reply or short message) the router receives, with
// the local address it names, before it is routed. Called on the link's
// receive thread with no lock held: it must not block or take a lock of
// ranks 1 to 3 (CriticalSection.h).
#include <cstdint>

namespace ky {

class IKynetAnswerObserver {
public:
    virtual void OnAnswerFor(uint32_t target) = 0;

protected:
    ~IKynetAnswerObserver() = default;
};

} // namespace ky
