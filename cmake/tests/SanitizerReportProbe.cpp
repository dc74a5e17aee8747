// Test program of the sanitizer builds: makes the fault its argument names,
// for the sanitizer of the build to report, or none.
//   sanitizer_report_probe none | leak | overflow | undefined | race
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Kept out of the optimiser's reach, so that each fault really happens.
volatile int g_sink = 0;
int g_unguarded = 0;  // the race: written by two threads with no lock

__attribute__((noinline)) void Leak() {
    char* block = static_cast<char*>(std::malloc(64));
    std::memset(block, 1, 64);
    g_sink = g_sink + block[10];
    block = nullptr;  // the only pointer to it is gone
}

__attribute__((noinline)) void Overflow() {
    // Through a pointer the compiler cannot size, so that the address
    // sanitizer, not the undefined-behaviour one, sees the overrun.
    char* volatile block = static_cast<char*>(std::malloc(16));
    std::memset(block, 0, 16);
    g_sink = g_sink + block[16 + g_sink];  // one past the end
    std::free(block);
}

__attribute__((noinline)) void Undefined() {
    int big = 0x7fffffff - g_sink;
    g_sink = big + 1;  // signed overflow
}

__attribute__((noinline)) void Race() {
    std::thread other([] { g_unguarded = g_unguarded + 1; });
    g_unguarded = g_unguarded + 2;
    other.join();
}

} // namespace

int main(int argc, char** argv) {
    const std::string fault = argc > 1 ? argv[1] : "";
    if (fault == "leak")
        Leak();
    else if (fault == "overflow")
        Overflow();
    else if (fault == "undefined")
        Undefined();
    else if (fault == "race")
        Race();
    else if (fault != "none") {
        std::fprintf(stderr, "usage: sanitizer_report_probe none|leak|overflow|undefined|race\n");
        return 2;
    }
    return 0;
}
