#include "model/ConnectToProduct.h"

#include "model/IConfigController.h"
#include "model/IDevice.h"

namespace tdl {

bool ConnectToProduct(IDevice& device, IConfigController& controller)
{
    const int32_t productId = controller.pid();
    const int32_t vendorId = controller.vid();
    return ConnectToProduct(device, productId, vendorId);
}

bool ConnectToProduct(IDevice& device, int32_t productId, int32_t vendorId)
{
    // The link's connect may take the IDs by reference; the caller's stay as they were.
    return device.connect(productId, vendorId);
}

} // namespace tdl
