#pragma once
// Implemented by a device link that can say why it has no working link to
// its board (a view's fixed "Unable to connect ..." text then keeps its
// words, and the error log gets the reason). Found beside IDevice with a
// dynamic_cast. GUI thread only.
#include <string>

namespace tdl {

class ILinkFailureReason {
public:
    virtual ~ILinkFailureReason() = default;
    // Why the last connect or check of the link failed, in the operator's
    // words, naming the device path where there is one; empty when the link
    // works or nothing failed yet.
    virtual std::string LinkFailureReason() = 0;
};

} // namespace tdl
