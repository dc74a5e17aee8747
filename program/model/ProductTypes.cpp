/*
 * Creates the Utilities object by class name and hands it out under its interface.
 */
#include "model/ProductTypes.h"

#include "CorvaneRegistration.h"
#include "com/ClassFactory.h"
#include "model/RuntimeError.h"

namespace tdl {

std::shared_ptr<corvane::IUtilities> CreateUtilities()
{
    auto utilities = plat::ComCast<corvane::IUtilities>(plat::ClassFactory::CreateObject(corvane::kUtilitiesClassName));
    // Callers therefore never receive a null pointer.
    if (!utilities)
        throw RuntimeError(plat::kErrTypeMismatch);
    return utilities;
}

} // namespace tdl
