#pragma once
// The Wirelyn I/O board: four connectors per slot.
#include "model/IOBoardProduct.h"

namespace tdl {

class WirelynIOBoard : public IOBoardProduct {
public:
    std::string Name() override { return "Wirelyn"; }
    int16_t ConnectorsPerSlot() override { return 4; }
};

} // namespace tdl
