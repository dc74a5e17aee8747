#pragma once
// Records every device that answers a device query, with the product type
// its reply kind stands for. The first reply of an address wins.
//
// Thread: filled on the link's receive thread during the query; read the map
// with GetDevices only after the query has ended.
#include "CVNodeRecord.h"
#include "KynetQueryHandler.h"
#include <map>

namespace ky {

class CVQueryHandler : public KynetQueryHandler {
public:
    CVQueryHandler() = default;
    ~CVQueryHandler() override = default;

    const std::map<uint32_t, CVNodeRecord>& GetDevices() const { return devices_; }

    void RxEnclosureReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override;
    void RxEnclosure40Reply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override;
    void RxEnclosure45Reply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override;
    void RxEnclosure47Reply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override;
    void RxEnclosure49Reply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override;
    void RxEnclosure4BReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override;
    void RxEnclosure4CReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override;
    void RxControllerReply(uint32_t, const uint8_t*, uint32_t) override;
    void RxControllerAReply(uint32_t, const uint8_t*, uint32_t) override;
    void RxControllerHReply(uint32_t, const uint8_t*, uint32_t) override;
    void RxControllerFReply(uint32_t, const uint8_t*, uint32_t) override;
    void RxAccessoryCReply(uint32_t, const uint8_t*, uint32_t) override;
    void RxAccessoryJReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override;
    void RxPowerSupplyReply(uint32_t, const uint8_t*, uint32_t) override;

private:
    void Record(uint32_t address, uint32_t productType, const uint8_t* body, uint32_t length);

    std::map<uint32_t, CVNodeRecord> devices_;
};

}  // namespace ky
