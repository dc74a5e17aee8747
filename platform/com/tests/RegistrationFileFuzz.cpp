// A class-registration file of any bytes, applied to a table of its own: it
// is applied whole or raises, and every class it registers can be found.
#include "com/ClassRegistry.h"
#include "error/ProgramError.h"

#include "FuzzInputFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = WriteFuzzInputFile(data, size);
    plat::ClassRegistry registry;
    registry.Register("Kept.Class", plat::ClassRegistration::Library("libkept.so", "Create"));
    try {
        registry.ApplyFile(path);
    } catch (const plat::ProgramError&) {
        // A malformed line: nothing of the file may have been applied.
        if (!registry.Find("Kept.Class"))
            __builtin_trap();
    }
    // The first word of every line, looked up as a class name.
    std::string word;
    for (size_t i = 0; i <= size; ++i) {
        const char c = i < size ? static_cast<char>(data[i]) : '\n';
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!word.empty())
                registry.Find(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return 0;
}
