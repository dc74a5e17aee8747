#pragma once
// How CorvaneSystem's classes are registered with the class factory: their
// class names, the library file and its create entry. A client that ships
// the library registers them once at start-up.
#include "com/ClassRegistration.h"
#include "com/ClassRegistry.h"

namespace corvane {

inline constexpr char kSystemClassName[] = "Corvane.System";
inline constexpr char kUtilitiesClassName[] = "Corvane.Utilities";
inline constexpr char kLibraryFileName[] = "libCorvaneSystem.so";
inline constexpr char kCreateEntryName[] = "CorvaneCreateObject";

// A relative library file is looked up beside the running program.
inline void RegisterCorvaneClasses(plat::ClassRegistry& registry = plat::ClassRegistry::Instance(),
                                   const std::string& libraryFile = kLibraryFileName) {
    for (const char* className : {kSystemClassName, kUtilitiesClassName}) {
        registry.Register(className, plat::ClassRegistration::Library(libraryFile, kCreateEntryName));
    }
}

} // namespace corvane
