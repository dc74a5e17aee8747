// The exports of libCorvaneSystem.so: the create entry that the class
// factory calls for the classes registered to this library, and the detach
// entry its loader calls when the process ends.
#include "ClassObjects.h"
#include "com/ComEntry.h"
#include "process/ProgramEndHandlers.h"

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

// Process end (reason 0): this library's own clean-ups run, among them the
// protocol library's, which puts its capture log in place. Other reasons
// need nothing. Returns 1 (success) for every reason.
extern "C" __attribute__((visibility("default"))) int32_t DllMain(void*, uint32_t reason, void*) {
    if (reason == plat::ProgramEndHandlers::kProcessDetach) plat::ProgramEndHandlers::RunAll();
    return 1;
}
