#pragma once
// A state table of the LSM file: aspi -> source value.
#include "PVSource.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ky {

using LSMStateTable = std::map<uint32_t, PVSource>;
using LSMStateTableList = std::vector<LSMStateTable>;

} // namespace ky
