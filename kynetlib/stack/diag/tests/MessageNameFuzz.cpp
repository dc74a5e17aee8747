// A message-name file of any bytes: loaded as the table, then looked up by
// every code it could have named.
#include "stack/diag/MessageNameTable.h"

#include "FuzzInputFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = WriteFuzzInputFile(data, size);
    ky::MessageNameTable::ResetForTest();
    if (!ky::MessageNameTable::LoadMessageFile(path.c_str()))
        std::abort(); // the file is there: it must load, whatever it holds
    // Codes made of the input's own bytes, so that named codes are found.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint32_t code = uint32_t(data[i]) << 24 | uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8 | data[i + 3];
        if (auto name = ky::MessageNameTable::Lookup(code); name && name->size() > ky::MessageNameTable::kMaxNameLength)
            __builtin_trap();
    }
    for (uint32_t code : {0u, 1u, 0xFFFFFFFFu, 0x80000000u})
        ky::MessageNameTable::Lookup(code);
    return 0;
}
