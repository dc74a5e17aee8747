#pragma once
// The register index of one connector of the serial-linked I/O boards: on
// these boards each register exists once per connector, at an index that
// depends on the enclosure's product type and, for one type, on the register.
#include "model/RegisterObject.h"

#include <cstdint>

namespace tdl {

// Connector counted from 1; -1 means none (connector below 1, no register,
// or an unsupported register on a Gristan enclosure). 16-bit arithmetic:
// overflow (6) above connector 4096 for product types 1 and 24.
int16_t CalculateASPI(int16_t connector, const RegisterObject* reg, int32_t enclosureProductType);

} // namespace tdl
