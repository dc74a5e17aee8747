// Feeds arbitrary bytes as a Vorm file through scanner and parser into the
// recording builder: every input ends in acceptance or an error text.
#include "model/vorm/VormParser.h"
#include "model/vorm/VormScanner.h"
#include "model/vorm/tests/RecordingVormBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // fmemopen wants a writable buffer of at least one byte.
    std::vector<char> copy(data, data + size);
    copy.push_back('\0');
    std::FILE* file = fmemopen(copy.data(), size, "r");
    if (!file)
        return 0;
    ky::VormScanner scanner;
    ky::test::RecordingVormBuilder builder;
    try {
        scanner.Restart(file);
        ky::VormParser parser(scanner);
        parser.Parse(builder);
    } catch (const std::runtime_error&) {
    }
    scanner.Release();
    std::fclose(file);
    return 0;
}
