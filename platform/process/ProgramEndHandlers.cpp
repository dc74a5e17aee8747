#include "process/ProgramEndHandlers.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include <mutex>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TINDREL_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TINDREL_LEAK_CHECK 1
#endif
#endif
#ifdef TINDREL_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {
namespace {

std::mutex& ListLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::function<void()>>& List() {
    static std::vector<std::function<void()>> handlers;
    return handlers;
}

} // namespace

void ProgramEndHandlers::Add(std::function<void()> handler) {
    if (!handler) return;
    std::lock_guard guard(ListLock());
    List().push_back(std::move(handler));
}

void ProgramEndHandlers::DetachLibrary(void* libraryHandle) {
    if (libraryHandle == nullptr) return;
    dlerror();
    auto entry = reinterpret_cast<DetachEntry>(dlsym(libraryHandle, kDetachEntryName));
    if (entry == nullptr) return;
    // A non-null reserved value tells the library that the whole process
    // ends, not that it alone is being unloaded.
    static int ending = 1;
    entry(libraryHandle, kProcessDetach, &ending);
}

void ProgramEndHandlers::AddLibraryDetach(void* libraryHandle) {
    if (libraryHandle == nullptr) return;
    Add([libraryHandle] { DetachLibrary(libraryHandle); });
}

void ProgramEndHandlers::RunAll() noexcept {
    for (;;) {
        std::function<void()> handler;
        {
            std::lock_guard guard(ListLock());
            if (List().empty()) return;
            handler = std::move(List().back());
            List().pop_back();
        }
        try {
            handler();
        } catch (...) {
            // The process is ending: one failed clean-up must not keep the
            // others from running.
        }
    }
}

namespace {

// RunAll, then what exit would do for the files and the leak check.
void CleanUpForTheEnd() noexcept {
    ProgramEndHandlers::RunAll();
    std::fflush(nullptr);
#ifdef TINDREL_LEAK_CHECK
    // _Exit and a signal's default action skip the check the sanitizer
    // makes at exit.
    __lsan_do_leak_check();
#endif
}

} // namespace

void ProgramEndHandlers::EndProcess(int code) noexcept {
    CleanUpForTheEnd();
    std::_Exit(code);
}

void ProgramEndHandlers::EndBySignal(int signal) noexcept {
    CleanUpForTheEnd();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace plat
