#pragma once
// The Tarn-HD15 I/O board: sixteen connectors per slot.
#include "model/IOBoardProduct.h"

namespace tdl {

class Tarn_HD15 : public IOBoardProduct {
public:
    std::string Name() override { return "Tarn-HD15"; }
    int16_t ConnectorsPerSlot() override { return 16; }
};

} // namespace tdl
