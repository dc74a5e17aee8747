#pragma once
// The device link to a board on USB as a HID device. Every write carries one
// parameter packet in one output report (report ID 1); a read sends a request
// (report ID 2) and takes the answer from the next input report whose address
// matches. Traffic goes to the packet log; each transfer's outcome is raised
// as an event to the subscribed sinks, inside the call. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidReportLengths.h"
#include "hid/HidTransport.h"
#include "model/IDevice.h"
#include "model/ILinkFailureReason.h"

namespace tdl {

class HIDDevice : public IDevice, public IDeviceEventSource, public ILinkFailureReason {
public:
    // Over hidapi's hidraw back end.
    HIDDevice();
    explicit HIDDevice(std::shared_ptr<plat::IHidTransport> transport);
    ~HIDDevice() override;
    HIDDevice(const HIDDevice&) = delete;
    HIDDevice& operator=(const HIDDevice&) = delete;

    // Longest wait for one input report.
    static constexpr int kReadWaitMs = 1000;
    // Report lengths used when the device's report descriptor cannot be read.
    static constexpr uint16_t kFallbackReportLength = 65;

    int32_t ProductID() override;
    int32_t ProductVendorID() override;
    std::string productName() override;
    std::string DeviceType() override;
    bool IsConnected() override;
    // The path that was opened; "" when not connected.
    std::string DevicePath() override;
    std::string FirmwareVersion() override;
    // Raises 303 (not connected), 305 (connector not -1), the packet's errors,
    // and 302 when the packet does not fit the output report. A failed write
    // is reported by WriteFailure only.
    void WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data, int16_t byteCount,
                 int16_t& connector) override;
    // Raises as WriteTo. A read that gets no matching, well-formed reply
    // within its tries (each waiting at most kReadWaitMs) raises ReadFailure
    // and returns byteCount zero bytes with byteCount set to 0.
    std::vector<uint8_t> ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                  int16_t& connector) override;
    bool connect(int32_t& productId, int32_t& vendorId) override;
    bool ConnectToPath(const std::string& path) override;
    void Disconnect() override;
    std::string Browse() override;
    // Writes 0x80 to the register and reads it back; the register is given its
    // old value again afterwards.
    bool VerifyCommunications(int32_t processorId, int32_t parameterId) override;

    // Why the last connect found no board (no HID device at all, none of the
    // product and vendor asked for, a device node that would not open and
    // the system's reason), or which device failed the check; empty while
    // connected after a connect or check that succeeded.
    std::string LinkFailureReason() override;

    void Subscribe(DeviceEventSink* sink) override;
    void Unsubscribe(DeviceEventSink* sink) override;

    // Report lengths of the open device, report ID byte included.
    const plat::HidReportLengths& ReportLengths() const { return lengths_; }

private:
    enum class Event { WriteFailure, ReadFailure, WriteSuccess, ReadSuccess, ConnectSuccess };

    std::vector<std::string> QueryForHID();
    plat::HidAttributes GetHIDAttributes(plat::IHidHandle& handle);
    plat::HidReportLengths GetCaps(plat::IHidHandle& handle);
    bool Matches(const plat::HidAttributes& attributes, int32_t productId, int32_t vendorId) const;
    void Adopt(std::unique_ptr<plat::IHidHandle> handle, const std::string& path,
               const plat::HidAttributes& attributes);
    void DropStaleReports();
    int ReadReport(std::vector<uint8_t>& report);
    void Raise(Event event);
    void Fail(Event event);

    std::shared_ptr<plat::IHidTransport> transport_;
    std::unique_ptr<plat::IHidHandle> handle_;
    bool connected_ = false;
    std::string path_;
    plat::HidAttributes attributes_;
    plat::HidReportLengths lengths_;
    int16_t failureCount_ = 0;
    int16_t firmwareMajor_ = -1;
    int16_t firmwareMinor_ = -1;
    std::vector<DeviceEventSink*> sinks_;
    std::string linkFailure_;
};

} // namespace tdl
