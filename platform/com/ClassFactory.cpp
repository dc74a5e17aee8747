/*
 * Creates an object from a class name. CreateObject looks the name up in the registry and either
 * calls the registered creator or goes to CreateFromLibrary, which resolves the library's path,
 * has OpenLibrary load it once, and calls its entry function. Each failure on the way is thrown as
 * a ProgramError with its own code, except that a null object from either route shares one code.
 */
#include "com/ClassFactory.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "com/ClassRegistry.h"
#include "com/ComEntry.h"
#include "error/ProgramError.h"
#include "process/ProgramEndHandlers.h"

namespace plat {
namespace {

const char kSource[] = "ClassFactory::CreateObject";

// Loaded libraries by resolved path; never closed (see header).
void* OpenLibrary(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, void*> loaded;
    // Held across the load as well, so two threads asking for the same path cannot both open it
    // and register its detach twice.
    std::lock_guard lock(mutex);
    if (const auto it = loaded.find(path); it != loaded.end()) return it->second;

    std::error_code ec;
    // Checked apart from dlopen so that an absent file gets its own error code. The error_code
    // overload reports failure by returning false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw ProgramError(kErrFileNotFound, kSource, "File not found: " + path);
    }
    // RTLD_NOW makes unresolved symbols fail here rather than at some later call; RTLD_LOCAL keeps
    // the library's symbols out of the lookup for others.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        throw ProgramError(kErrLoadingLibrary, kSource,
                           std::string("Error in loading DLL: ") + (why != nullptr ? why : path));
    }
    loaded.emplace(path, handle);
    // It stays loaded, so at program end it runs its own clean-up.
    ProgramEndHandlers::AddLibraryDetach(handle);
    return handle;
}

ComPtr CreateFromLibrary(const std::string& className, const ClassRegistration& registration) {
    std::filesystem::path file(registration.library);
    if (file.is_relative()) {
        // Next to the program (build tree), else in the installed library folder.
        const std::filesystem::path folder(ClassFactory::ProgramFolder());
        const std::filesystem::path installed = folder / PLAT_LIBDIR_FROM_BINDIR / file;
        std::error_code ec;
        // The installed copy is taken only when the program's folder lacks the file and the
        // installed one exists. If neither does, the path stays in the program's folder, and the
        // "File not found" message names that one.
        file = !std::filesystem::exists(folder / file, ec) && std::filesystem::exists(installed, ec) ? installed
                                                                                                     : folder / file;
    }
    // Folds "bin/../lib/x.so" into "lib/x.so", so that both spellings share one entry in
    // OpenLibrary's map.
    const std::string path = file.lexically_normal().string();

    void* handle = OpenLibrary(path);
    dlerror();
    void* symbol = dlsym(handle, registration.entry.c_str());
    if (symbol == nullptr) {
        throw ProgramError(kErrEntryNotFound, kSource,
                           "Can't find DLL entry point " + registration.entry + " in " + path);
    }
    auto entry = reinterpret_cast<PlatComCreateEntry>(symbol);
    ComObject* object = nullptr;
    const int32_t result = entry(className.c_str(), &object);
    if (result == kComEntryUnknownClass) {
        throw ProgramError(kErrClassNotAvailable, kSource, "Class not available: " + className);
    }
    if (result != kComEntryOk || object == nullptr) {
        // Frees an object that came along with a failure code; for a null pointer the delete does
        // nothing.
        delete object;
        throw ProgramError(kErrCreationFailed, kSource, "Unable to create " + className);
    }
    return ComPtr(object);
}

} // namespace

std::string ClassFactory::ProgramFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc link the current directory stands in for the program's folder.
    if (ec) return std::filesystem::current_path().string();
    return self.parent_path().string();
}

ComPtr ClassFactory::CreateObject(const std::string& className) {
    const auto registration = ClassRegistry::Instance().Find(className);
    if (!registration) {
        throw ProgramError(kErrClassNotRegistered, kSource, "Class not registered: " + className);
    }
    // A creator takes precedence: when one is registered, the library and entry fields are not
    // used.
    if (registration->creator) {
        ComPtr object = registration->creator();
        if (!object) throw ProgramError(kErrCreationFailed, kSource, "Unable to create " + className);
        return object;
    }
    // The library sees the name as it was registered, whatever the caller's case.
    return CreateFromLibrary(registration->className, *registration);
}

} // namespace plat
