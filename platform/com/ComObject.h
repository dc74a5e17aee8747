#pragma once
// Base of every class that is created by class name through the class
// factory. A caller that knows the class's own interface reaches it with
// ComCast; a caller that binds late calls members by name through Invoke.
#include <memory>
#include <span>
#include <string_view>

#include "com/ComValue.h"

namespace plat {

class __attribute__((visibility("default"))) ComObject {
public:
    virtual ~ComObject() = default;

    // Late-bound call of a method or property get. Raises 438 when the class
    // has no such member, 450 for a wrong argument count, and whatever the
    // member raises (13 or 6 when an argument does not convert).
    virtual ComValue Invoke(std::string_view member, std::span<const ComValue> args) = 0;
};

using ComPtr = std::shared_ptr<ComObject>;

// The object's own interface, or null when it does not offer that interface.
// The result shares ownership with the object (and with its library).
template <typename Interface>
std::shared_ptr<Interface> ComCast(const ComPtr& object) {
    return std::dynamic_pointer_cast<Interface>(object);
}

} // namespace plat
