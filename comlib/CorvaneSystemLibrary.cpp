// The one export of libCorvaneSystem.so: the create entry that the class
// factory calls for the classes registered to this library.
#include "ClassObjects.h"
#include "com/ComEntry.h"

extern "C" __attribute__((visibility("default"))) int32_t CorvaneCreateObject(const char* className,
                                                                              plat::ComObject** object) {
    if (className == nullptr || object == nullptr) return plat::kComEntryFailed;
    try {
        *object = corvane::CreateClassObject(className);
        return *object != nullptr ? plat::kComEntryOk : plat::kComEntryUnknownClass;
    } catch (...) {
        *object = nullptr;
        return plat::kComEntryFailed;
    }
}
