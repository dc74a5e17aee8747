/*
 * Loads the protocol library with dlopen when an export is first asked for and hands out addresses
 * that stay cached by name. Default builds the one shared table for the folder of this module and
 * registers its detach for the program's end; Resolve does the loading and lookup behind Bind.
 * Resolve and DetachLibrary both take the mutex, as both use the handle. An address is good only
 * while the table that gave it lives, since the destructor closes the library.
 */
#include "system/KynetExports.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>

#include "error/ProgramError.h"
#include "process/ProgramEndHandlers.h"

namespace corvane {
namespace {
const char kSource[] = "KynetExports::Bind";
}

KynetExports::KynetExports(std::string libraryFile) : file_(std::move(libraryFile)) {}

KynetExports::~KynetExports() {
    if (handle_ != nullptr) dlclose(handle_);
}

std::shared_ptr<KynetExports> KynetExports::Default() {
    // Never destroyed: the protocol library stays loaded until the process
    // ends (its threads run until then), and the end of a process, also a
    // forked child's, runs nothing of it.
    static const auto* exports = [] {
        auto table =
            std::make_shared<KynetExports>((std::filesystem::path(FolderOfThisModule()) / kLibraryFileName).string());
        plat::ProgramEndHandlers::Add([table] { table->DetachLibrary(); });
        return new std::shared_ptr<KynetExports>(table);
    }();
    return *exports;
}

void KynetExports::DetachLibrary() {
    std::lock_guard lock(mutex_);
    plat::ProgramEndHandlers::DetachLibrary(handle_);
}

std::string KynetExports::FolderOfThisModule() {
    Dl_info info{};
    link_map* map = nullptr;
    // The link map's name is empty for the main program, which is why an empty name falls through
    // to /proc/self/exe.
    if (dladdr1(reinterpret_cast<void*>(&KynetExports::FolderOfThisModule), &info,
                reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 &&
        map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
        return std::filesystem::path(map->l_name).parent_path().string();
    }
    // Linked into the program itself: the program's folder.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

void* KynetExports::Resolve(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (const auto it = bound_.find(name); it != bound_.end()) return it->second;

    if (handle_ == nullptr) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file_, ec)) {
            throw plat::ProgramError(plat::kErrFileNotFound, kSource, "File not found: " + file_);
        }
        // RTLD_NOW makes an unresolved function fail here as error 48 and not later, at the first
        // call through it.
        handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            const char* why = dlerror();
            throw plat::ProgramError(48, kSource, std::string("Error in loading DLL: ") + (why ? why : file_));
        }
    }
    dlerror();
    void* address = dlsym(handle_, name.c_str());
    if (address == nullptr) {
        throw plat::ProgramError(453, kSource, "Can't find DLL entry point " + name + " in " + file_);
    }
    // Only found addresses are stored, so a name that failed is looked up again on the next call.
    bound_.emplace(name, address);
    return address;
}

} // namespace corvane
