// A library with a detach entry that records how it was called.
#include <cstdint>

namespace {
int g_calls = 0;
void* g_module = nullptr;
uint32_t g_reason = 99;
bool g_ending = false;
} // namespace

extern "C" __attribute__((visibility("default"))) int32_t DllMain(void* module, uint32_t reason, void* reserved) {
    ++g_calls;
    g_module = module;
    g_reason = reason;
    g_ending = reserved != nullptr;
    return 1;
}

extern "C" __attribute__((visibility("default"))) int ProbeCalls(void** module, uint32_t* reason, bool* ending) {
    *module = g_module;
    *reason = g_reason;
    *ending = g_ending;
    return g_calls;
}
