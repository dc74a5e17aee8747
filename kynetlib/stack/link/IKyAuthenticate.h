#pragma once
// Something that authenticates a link before Kynet traffic flows on it.
// Authenticate runs on the thread that builds the link and blocks until the
// exchange has ended (success, refusal or time-out).
namespace ky {

class IKyAuthenticate {
public:
    virtual ~IKyAuthenticate() = default;
    virtual bool Authenticate() = 0;
};

} // namespace ky
