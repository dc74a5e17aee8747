// Feeds arbitrary device-information reply data to the dispatch and the recording handler.
#include "CVQueryHandler.h"
#include "DeviceInfoDispatch.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ky::CVQueryHandler handler;
    ky::DispatchDeviceInfo(handler, 0x1234, data, static_cast<uint32_t>(size));
    return 0;
}
