#pragma once
// What the Pelder tests share: an in-memory board that raises the device
// events the USB link raises (inside each transfer), records every transfer,
// and can refuse writes or fail transfers per register; the shipped init
// file opened with a controller on a Pelder or Lorvet product.
#include "model/IDevice.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tdl::test {

class PelderTestBoard : public IDevice, public IDeviceEventSource {
public:
    struct Transfer {
        char kind;  // 'R' or 'W'
        int32_t processor;
        int32_t parameter;
        int32_t value;
    };
    using Address = std::pair<int32_t, int32_t>;

    std::vector<Transfer> transfers;
    std::map<Address, int32_t> store;
    std::set<Address> failWrites;   // writes reported failed (value not kept)
    std::set<Address> failReads;    // reads reported failed
    std::set<Address> readOnly;     // writes reported done but not kept
    bool failAllWrites = false;
    bool connected = true;
    bool reconnectable = true;      // connect() brings the link back
    bool answers = true;            // VerifyCommunications
    std::string deviceType = "USB-HID Device";
    int connects = 0;
    int verifies = 0;

    int32_t ProductID() override { return 0x0201; }
    int32_t ProductVendorID() override { return 0x7A31; }
    std::string productName() override { return "test board"; }
    std::string DeviceType() override { return deviceType; }
    bool IsConnected() override { return connected; }
    std::string DevicePath() override { return "test"; }
    std::string FirmwareVersion() override { return "v1.2"; }
    void WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data, int16_t byteCount,
                 int16_t& connector) override;
    std::vector<uint8_t> ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                  int16_t& connector) override;
    bool connect(int32_t&, int32_t&) override;
    bool ConnectToPath(const std::string&) override { return connected = reconnectable; }
    void Disconnect() override { connected = false; }
    std::string Browse() override { return "test"; }
    bool VerifyCommunications(int32_t, int32_t) override;

    void Subscribe(DeviceEventSink* sink) override { sinks.push_back(sink); }
    void Unsubscribe(DeviceEventSink* sink) override;

    std::vector<DeviceEventSink*> sinks;

    // By register name of the product the model holds.
    void Set(IConfigController& controller, const std::string& name, int32_t value);
    int32_t Get(IConfigController& controller, const std::string& name) const;
    Address AddressOf(IConfigController& controller, const std::string& name) const;
    // The values written to the register, in order.
    std::vector<int32_t> WritesTo(IConfigController& controller, const std::string& name) const;
    int Writes() const;
};

// The shipped init file, opened, and a controller on the product.
struct PelderModel {
    explicit PelderModel(const std::string& product = "Pelder");
    ~PelderModel();
    std::string initPath;
    TindrelData initFile;
    std::shared_ptr<TindrelController> controller;
};

} // namespace tdl::test
