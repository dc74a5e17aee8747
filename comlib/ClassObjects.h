#pragma once
// The classes this library offers to the class factory, by class name.
#include <string_view>

#include "com/ComObject.h"

namespace corvane {

// A new object of the named class ("Corvane.System", "Corvane.Utilities"),
// or null for any other name.
plat::ComObject* CreateClassObject(std::string_view className);

} // namespace corvane
