#pragma once
// The protocol library as System reaches it: loaded with dlopen on the first
// call that needs it and bound export by export, by name, each export once.
// A failed load is tried again on the next call, as the library may appear.
// Used on the caller's thread; a mutex keeps objects that share one table safe.
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace corvane {

class KynetExports {
public:
    // The library's SONAME: the name a runtime-only install provides (the
    // plain libKynetLib_Tdl.so link comes only with the development files).
    static constexpr char kLibraryFileName[] = "libKynetLib_Tdl.so.1";

    explicit KynetExports(std::string libraryFile);
    ~KynetExports();
    KynetExports(const KynetExports&) = delete;
    KynetExports& operator=(const KynetExports&) = delete;

    // The table shared by every System of the process: the protocol library
    // in the folder of the library (or program) that holds this code. It
    // stays until the process ends, and then (ProgramEndHandlers of this
    // module) lets the protocol library, when loaded, run its clean-up.
    static std::shared_ptr<KynetExports> Default();
    static std::string FolderOfThisModule();

    // The export's address. Raises plat::ProgramError 53 when the library
    // file is missing, 48 when it cannot be loaded, 453 when it lacks the
    // export.
    template <typename Function>
    Function* Bind(const char* name) {
        return reinterpret_cast<Function*>(Resolve(name));
    }

    const std::string& LibraryFile() const noexcept { return file_; }

    // Calls the loaded library's detach entry, as its unload at the end of
    // the process would (it closes the library's capture log); nothing when
    // the library was never loaded.
    void DetachLibrary();

private:
    void* Resolve(const std::string& name);

    std::mutex mutex_;
    std::string file_;
    void* handle_ = nullptr;
    std::map<std::string, void*> bound_;
};

} // namespace corvane
