#pragma once
// An element's value over the registers of its bit sets, as the boards of
// the serial-linked wizards lay it out: bit set i carries byte i of the value
// (bit set 0 the least significant) and lies in the register its
// ParentRegister names. Each register gets only the element's own bits; the
// rest of it stays as it is. The transfers go to the address the caller gives
// for each register.
#include "model/IConfigController.h"
#include "model/IDevice.h"
#include "model/RegisterObject.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tdl {

class ElementRegisters {
public:
    using Address = std::function<int16_t(const RegisterObject&)>;

    // Most significant part first, bit set 0 last; a part that does not fit
    // 16 signed bits raises the overflow error before it is written. An
    // unknown element or register raises "object not set".
    static void Write(IConfigController& controller, const std::string& name, int32_t value, IDevice& device,
                      const Address& address);
    // Reads each bit set's register, highest first, and assembles the value;
    // a value over 31 bits raises the overflow error.
    static int32_t Read(IConfigController& controller, const std::string& name, IDevice& device,
                        const Address& address);
    // 2^b - 1, b the bits of the element's bit sets together.
    static int32_t Maximum(IConfigController& controller, const std::string& name);
};

} // namespace tdl
