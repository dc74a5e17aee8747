#pragma once
// Names of return codes: the table of the exported translation and the
// per-namespace, per-level code-name tables of replies and events, with the
// message-name file's names for codes the tables lack. Re-entrant; reads the
// message-name table (filled once) without a lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ky {

class ResultCodeNames {
public:
    // Name by the code-name tables, e.g. 0x01000002 "CV_INFO_VM_HEARTBEAT",
    // 0xFF000000 "SUCCESS", 0xFC000000 "Unrecognized:0xfc000000".
    static std::string ResultCodeName(uint32_t code);
    // Name as the exported translation gives it (0xFF000000 "Success"); empty
    // for an unnamed code of a library error family.
    static std::string TranslatedName(uint32_t code);
    // The name TranslatedName takes from its built-in tables, which never
    // changes; null for a code named otherwise (or not at all).
    static const char* BuiltInTranslatedName(uint32_t code);
    // Every code that has a built-in translated name, in ascending order.
    static std::vector<uint32_t> BuiltInTranslatedCodes();
    // Writes TranslatedName into buffer: at most length - 1 characters and a
    // terminating 0; a length of 0 leaves the buffer untouched.
    static void Translate(uint32_t code, char* buffer, uint16_t length);
};

} // namespace ky
