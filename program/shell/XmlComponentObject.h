#pragma once
// The XML component as the class factory offers it: the program's XML layer
// answers its interface version by name ("Version"), so that the start-up
// dependency check can ask it like any other outside component.
#include "com/ComObject.h"

namespace tdl {

class XmlComponentObject : public plat::ComObject {
public:
    static constexpr const char* kVersion = "5.0.1";

    plat::ComValue Invoke(std::string_view member, std::span<const plat::ComValue> args) override;
};

} // namespace tdl
