// The receive path of the Ethernet frame: a captured frame of any bytes and
// length, with and without LLC/SNAP, down to the packet parse above it.
#include "CheckedFrameDecode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodeFrameChecked(data, size);
    return 0;
}
