#pragma once
// The offline device link: every register read and write succeeds against an
// in-memory store, so that the views, wizards and data files work without a
// board. It writes no packet log and raises no events.
//
// Each register is kept by its processor and parameter IDs, so no two
// registers share a value and none is lost when others are added. A register
// never written reads the fill value of its processor: 1 when a read first
// reached that processor, 128 when a write did. GUI thread only.
#include "model/IDevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tdl {

class DemoDevice : public IDevice {
public:
    // The dialog that Browse shows; the GUI shell installs it. Without one,
    // Browse answers "" (cancelled).
    using BrowseDialog = std::function<std::string()>;
    explicit DemoDevice(BrowseDialog browse = {}) : browse_(std::move(browse)) {}

    int32_t ProductID() override { return 1; }
    int32_t ProductVendorID() override { return 0; }
    std::string productName() override { return "Demo device has no name"; }
    std::string DeviceType() override { return "Demo device"; }
    bool IsConnected() override { return connected_; }
    std::string DevicePath() override { return ""; }
    std::string FirmwareVersion() override { return "v0.0"; }

    // Stores BytesToLong of the bytes (count 1 to 4, else its errors).
    void WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data, int16_t byteCount,
                 int16_t& connector) override;
    // Four bytes, least significant first; byteCount becomes the number of
    // significant bytes.
    std::vector<uint8_t> ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                  int16_t& connector) override;

    bool connect(int32_t& productId, int32_t& vendorId) override;
    // Connected in any case; true when the path contains "(0x" in any case.
    bool ConnectToPath(const std::string& path) override;
    void Disconnect() override { connected_ = false; }
    std::string Browse() override { return browse_ ? browse_() : std::string(); }
    bool VerifyCommunications(int32_t, int32_t) override { return true; }

private:
    // The store position of a parameter: processor x 100 + parameter.
    static int64_t IndexOf(int32_t processorId, int32_t parameterId);
    // Grows the store over the position when it lies beyond it: up to the
    // end of the processor's hundred ((processor + 1) x 100, so parameter 0
    // of the next processor too), new positions taking the fill value of the
    // operation that grew it. Negative IDs raise error 9.
    void Reach(int32_t processorId, int32_t parameterId, int32_t fill);
    int32_t FillOf(int32_t processorId, int32_t parameterId) const;

    bool connected_ = false;
    BrowseDialog browse_;
    std::map<std::pair<int32_t, int32_t>, int32_t> store_;
    // Each growth of the store by its last position, with its fill value.
    std::map<int64_t, int32_t> fills_;
    int64_t storeSize_ = -1; // the last position held; -1 while empty
};

} // namespace tdl
