#pragma once
// Creates objects by class name from the class registration table, loading
// a registered shared library on first use (it stays loaded for the life of
// the process, so objects from it never outlive their code). A library that
// exports a detach entry has it called when the program ends
// (ProgramEndHandlers).
//
// Failures are raised as plat::ProgramError with source
// "ClassFactory::CreateObject":
//   kErrClassNotRegistered  "Class not registered: <class>"  no row for the class
//   53                      "File not found: <file>"         the registered file is missing
//   48                      "Error in loading DLL: <why>"    the file exists but cannot be loaded
//   453                     "Can't find DLL entry point <symbol> in <file>"
//   kErrClassNotAvailable   "Class not available: <class>"   the library's entry refuses the class
//   kErrCreationFailed      "Unable to create <class>"       its construction failed
// A creator registered in-process may raise whatever it likes; that error
// reaches the caller unchanged.
#include <cstdint>
#include <string>

#include "com/ComObject.h"

namespace plat {

inline constexpr int32_t kErrClassNotRegistered = static_cast<int32_t>(0x80040154u);
inline constexpr int32_t kErrClassNotAvailable = static_cast<int32_t>(0x80040111u);
inline constexpr int32_t kErrCreationFailed = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kErrLoadingLibrary = 48;
inline constexpr int32_t kErrEntryNotFound = 453;

class ClassFactory {
public:
    static ComPtr CreateObject(const std::string& className);

    // Where a relative library file of the table is looked for: the folder of
    // the running program.
    static std::string ProgramFolder();
};

} // namespace plat
