// What a modem sends in command mode, any bytes, through the answer reader.
#include "ModemAnswerReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ky::ModemAnswerReader reader;
    size_t lineLength = 0;
    for (size_t i = 0; i < size; ++i) {
        ky::ModemAnswerReader::Answer answer;
        const bool known = reader.Take(data[i], answer);
        // An answer only ever ends a line that was not over-long.
        if (known && (data[i] != '\n' || lineLength > ky::ModemAnswerReader::kMaxLine))
            __builtin_trap();
        lineLength = data[i] == '\n' ? 0 : lineLength + (data[i] != '\r');
    }
    return 0;
}
