#pragma once
#include <cstdint>

namespace ky {

// Why a device-information reply could not be dispatched: 0 a timed query on a
// single-node session, 1 an unknown device family, 2 a wrong format byte.
struct KynetQueryStatus {
    uint32_t status = 0;
};

}  // namespace ky
