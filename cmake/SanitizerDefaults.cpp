// Built into every executable of a sanitizer build (cmake/TindrelSanitizers.cmake):
// the options each sanitizer's run time asks for at start-up, before main.
// An environment variable (ASAN_OPTIONS and its kin) still overrides them
// one by one.
#define TINDREL_EXPORTED extern "C" __attribute__((visibility("default"), used))

#ifdef TINDREL_ASAN_OPTIONS
TINDREL_EXPORTED const char* __asan_default_options() { return TINDREL_ASAN_OPTIONS; }
#endif
#ifdef TINDREL_UBSAN_OPTIONS
TINDREL_EXPORTED const char* __ubsan_default_options() { return TINDREL_UBSAN_OPTIONS; }
#endif
#ifdef TINDREL_LSAN_OPTIONS
TINDREL_EXPORTED const char* __lsan_default_options() { return TINDREL_LSAN_OPTIONS; }
#endif
#ifdef TINDREL_TSAN_OPTIONS
TINDREL_EXPORTED const char* __tsan_default_options() { return TINDREL_TSAN_OPTIONS; }
#endif
