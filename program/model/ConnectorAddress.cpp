/*
 * Maps a connector and a register to an index by giving each connector a block of eight. The
 * enclosure type decides whether the register's name picks a place in the block, the block's start
 * is used, or the connector number is passed through unchanged.
 */
#include "model/ConnectorAddress.h"

#include "CorvaneTypes.h"
#include "model/RuntimeError.h"

namespace tdl {

namespace {

// Connector 2 with offset 1 gives 9. The sum is made in 32 bits so that it can be tested before it
// is narrowed.
int16_t Index(int16_t connector, int offset)
{
    int32_t value = (static_cast<int32_t>(connector) - 1) * 8 + offset;
    if (value > INT16_MAX)
        throw RuntimeError(plat::kErrOverflow);
    return static_cast<int16_t>(value);
}

} // namespace

int16_t CalculateASPI(int16_t connector, const RegisterObject* reg, int32_t enclosureProductType)
{
    if (connector < 1 || !reg)
        return -1;
    // The product-type text that Utilities would give is not needed here.
    if (enclosureProductType == corvane::CVProductType_Gristan) {
        // Three of the names share offset 0, so the index alone does not tell those registers
        // apart.
        const std::string& name = reg->Name();
        if (name == "Red_Skew" || name == "Color_Peak" || name == "Color_Gain")
            return Index(connector, 0);
        if (name == "Green_Skew")
            return Index(connector, 1);
        if (name == "Blue_Skew")
            return Index(connector, 2);
        return -1;
    }
    if (enclosureProductType == corvane::CVProductType_SorvikD)
        return Index(connector, 0);
    return connector;
}

} // namespace tdl
