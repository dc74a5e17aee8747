#pragma once
// The automation library's Utilities, created for one call as the program
// does: through the class factory by class name. Creation failures (library
// not registered or missing) are raised to the caller.
#include "CorvaneTypes.h"
#include "IUtilities.h"

#include <memory>

namespace tdl {

std::shared_ptr<corvane::IUtilities> CreateUtilities();

} // namespace tdl
