/*
 * Compares the name exactly, case included, and allocates a new object per match;
 * CorvaneCreateObject reports null as kComEntryUnknownClass.
 */
#include "ClassObjects.h"

#include "CorvaneRegistration.h"
#include "system/System.h"
#include "utilities/Utilities.h"

namespace corvane {

plat::ComObject* CreateClassObject(std::string_view className) {
    if (className == kSystemClassName) return new System();
    if (className == kUtilitiesClassName) return new Utilities();
    return nullptr;
}

} // namespace corvane
