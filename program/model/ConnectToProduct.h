#pragma once
// The link connected to the product that the controller has set up, by its
// product and vendor IDs: the one way every window and tool connects a board.
// Answers what the link's connect answers.
#include <cstdint>

namespace tdl {

class IConfigController;
class IDevice;

bool ConnectToProduct(IDevice& device, IConfigController& controller);
// With IDs of the caller's own (a vendor ID the caller holds, or 0 for a
// window that has no controller yet).
bool ConnectToProduct(IDevice& device, int32_t productId, int32_t vendorId);

} // namespace tdl
