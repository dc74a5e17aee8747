#pragma once
// Events of the settings controller, raised synchronously inside the call
// that causes them, on the GUI thread. The views implement what they need.
#include <cstdint>
#include <string>
#include <vector>

namespace tdl {

class ControllerEventSink {
public:
    virtual ~ControllerEventSink() = default;
    // GetDeviceNames filled its cache with these product names.
    virtual void DeviceNamesChanged(const std::vector<std::string>& /*productNames*/) {}
    // InitDevice made a product current (ConnectDevice raises it once more).
    virtual void CurrentProductChanged(int32_t& /*vendorId*/, int32_t& /*productId*/, std::string& /*productName*/) {}
    // InitDeviceFromFile loaded a data file for the product.
    virtual void DataFileOpened(const std::string& /*path*/, const std::string& /*productName*/) {}
};

} // namespace tdl
