#pragma once
// Signatures of the KynetLib exports that System binds by name.
#include <cstdint>

namespace corvane::kynet {

inline constexpr char kGetLibraryVersion[] = "CVGetLibraryVersion";
using GetLibraryVersion = uint32_t(char* buffer, uint16_t size);

inline constexpr uint32_t kSuccess = 0xFF000000u;

} // namespace corvane::kynet
