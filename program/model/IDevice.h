#pragma once
// The link to a board. Registers read and write through it; the controller
// connects through it; the views connect, disconnect, browse and verify through
// it. DemoDevice, HIDDevice and SerialKynet implement it. All calls come from
// the GUI thread and complete before they return.
#include <cstdint>
#include <string>
#include <vector>

namespace tdl {

class IDevice {
public:
    virtual ~IDevice() = default;

    virtual int32_t ProductID() = 0;
    virtual int32_t ProductVendorID() = 0;
    virtual std::string productName() = 0;
    // "USB-HID Device", "SerialKynet" or "Demo device".
    virtual std::string DeviceType() = 0;
    virtual bool IsConnected() = 0;
    virtual std::string DevicePath() = 0;
    virtual std::string FirmwareVersion() = 0;

    // Writes one register value (least significant byte first). Failures are
    // reported through the device's own events, not by a result.
    virtual void WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data,
                         int16_t byteCount, int16_t& connector) = 0;
    // Reads one register value; byteCount is in: bytes wanted, out: bytes returned.
    virtual std::vector<uint8_t> ReadFrom(int32_t& processorId, int32_t& parameterId,
                                          int16_t& byteCount, int16_t& connector) = 0;

    virtual bool connect(int32_t& productId, int32_t& vendorId) = 0;
    virtual bool ConnectToPath(const std::string& path) = 0;
    virtual void Disconnect() = 0;
    virtual std::string Browse() = 0;
    virtual bool VerifyCommunications(int32_t processorId, int32_t parameterId) = 0;
};

// Transfer and link events of the device links that raise them (HIDDevice,
// SerialKynet; the demo device raises none). Raised synchronously inside the
// call that caused them, on the GUI thread.
class DeviceEventSink {
public:
    virtual ~DeviceEventSink() = default;
    virtual void WriteFailure(int32_t /*processorId*/, int32_t /*parameterId*/) {}
    virtual void ReadFailure(int32_t /*processorId*/, int32_t /*parameterId*/) {}
    virtual void WriteSuccess(int32_t /*processorId*/, int32_t /*parameterId*/) {}
    virtual void ReadSuccess(int32_t /*processorId*/, int32_t /*parameterId*/) {}
    virtual void ConnectSuccess(int32_t /*productId*/) {}
    virtual void ConnectFailure() {}
    virtual void Disconnected() {}
};

// Implemented next to IDevice by the links that raise events, so that a view
// can listen to whichever link is current.
class IDeviceEventSource {
public:
    virtual ~IDeviceEventSource() = default;
    virtual void Subscribe(DeviceEventSink* sink) = 0;
    virtual void Unsubscribe(DeviceEventSink* sink) = 0;
};

} // namespace tdl
