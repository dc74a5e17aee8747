#pragma once
// The optional message-name file: one "hexcode name" entry per line, adding
// names for codes the built-in tables lack. Process-wide; filled once (later
// loads only remember their path); the first name of a code wins; names are
// cut to 79 characters (the rest of a longer line is skipped).
// Loads are expected from one thread at a time (a load and lookups may overlap:
// the table is published whole under a lock).
#include <cstdint>
#include <optional>
#include <string>

namespace ky {

class MessageNameTable {
public:
    static constexpr const char* kDefaultPath = "c:/kynetpc.msg";
    static constexpr size_t kMaxNameLength = 79;

    // Null path: the remembered path becomes the default, false. A path that
    // is not a readable regular file (missing, a folder, unreadable): false,
    // nothing changes. Else remembers the path,
    // fills the table when it is still empty, true. Drive paths ("c:/...")
    // are mapped through the drive-root helper.
    static bool LoadMessageFile(const char* path);
    // The name of a code, when the table has one.
    static std::optional<std::string> Lookup(uint32_t code);
    // The path last loaded (or set by a null load), else the default.
    static std::string CurrentPath();

    // Empties the table and forgets the path (tests only).
    static void ResetForTest();
};

} // namespace ky
