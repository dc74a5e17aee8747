#pragma once
// What the application object needs of any window it manages: its window
// name (the form's class name, "AdvancedForm") and its caption.
#include <string>

namespace tdl {

class IView {
public:
    virtual ~IView() = default;
    virtual std::string ViewName() const = 0;
    virtual std::string Caption() const = 0;
};

} // namespace tdl
