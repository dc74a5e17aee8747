#pragma once
// Where the controller's status texts go ("Reading register value for ...");
// the advanced view implements it. GUI thread only.
#include <string>

namespace tdl {

class IStatusDisplay {
public:
    virtual ~IStatusDisplay() = default;
    virtual void DisplayStatusMessage(const std::string& text) = 0;
};

} // namespace tdl
