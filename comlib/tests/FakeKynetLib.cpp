// Stand-ins for a protocol library that answers its version request with a
// failure code, or that lacks the export altogether.
#include <cstdint>

#ifdef FAKE_WITHOUT_VERSION_EXPORT
extern "C" __attribute__((visibility("default"))) uint32_t CVSomethingElse() { return 0xFF000000u; }
#else
extern "C" __attribute__((visibility("default"))) uint32_t CVGetLibraryVersion(char*, uint16_t) {
    return 0xFF020006u;
}
#endif
