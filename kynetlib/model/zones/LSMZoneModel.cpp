#include "LSMZoneModel.h"

#include "LSMDiscoveryAdapter.h"
#include "ZoneRegistry.h"
#include "model/lsm/ILSMStatusRequester.h"
#include "model/lsm/LSMDispatchCenter.h"

#include <algorithm>

namespace ky {
namespace {
constexpr uint32_t kAllTraffic = 0xFFFFFF;

// The model's status dumps through the registry's requests.
class StatusRequester : public ILSMStatusRequester {
public:
    uint32_t TxGetSystemAttributeRequest(uint32_t destination, uint16_t start, uint16_t* entries,
                                         uint8_t* count) override
    {
        uint8_t n = 0;
        const uint32_t r = ZoneRegistry::Instance().Sessions().GetSystemAttribute(
            static_cast<uint16_t>(destination & 0xFFFF), start, entries, n);
        *count = n <= kPageSize ? n : kPageSize;
        return r;
    }
};
} // namespace

LSMZoneModel::LSMZoneModel(const LSMDescriptor& descriptor, CVDiscover& discover)
{
    LSMDiscoveryAdapter adapter(discover);
    lsm_ = std::make_unique<LSM>(descriptor, adapter);
    // The dispatch centre lives while zones do.
    ZoneRegistry::Instance().SetLastZoneHook([] { LSMDispatchCenter::DestroyInstance(); });
    LSMDispatchCenter* center = LSMDispatchCenter::Instance();
    lsm_->SetDispatchCenter(center);
    if (const ZoneMonitorFactory& factory = ZoneRegistry::Instance().MonitorFactory()) {
        monitor_ = factory(kAllTraffic);
        if (monitor_) {
            monitor_->AddHandler(&lsm_->InputHandler());
            monitor_->AddHandler(center);
        }
    }
}

// The zone deactivates its model before it destroys it.
LSMZoneModel::~LSMZoneModel() = default;

CVSystemCache LSMZoneModel::MakeSystemCache()
{
    const LSMSystemCacheSeed seed = lsm_->MakeSystemCache();
    return CVSystemCache(seed.participants, seed.vmNumbers);
}

void LSMZoneModel::ActivateMonitor()
{
    if (monitor_) monitor_->Activate();
}

bool LSMZoneModel::RequestStatusDump()
{
    StatusRequester requester;
    return lsm_->RequestStatusDump(requester);
}

void LSMZoneModel::AttachHandlers()
{
    LSMDispatchCenter* center = LSMDispatchCenter::Instance();
    for (IAsyncUpdateHandler* handler : handlers_) center->RegisterHandler(handler);
}

void LSMZoneModel::Deactivate()
{
    if (monitor_) monitor_->Deactivate();
    if (handlers_.empty()) return;
    LSMDispatchCenter* center = LSMDispatchCenter::Instance();
    for (IAsyncUpdateHandler* handler : handlers_) center->UnregisterHandler(handler);
}

void LSMZoneModel::AddStatusCallback(CVStatusCallback callback)
{
    // Kept for the callback wrapper of the notification layer, which puts C
    // status callbacks on the dispatch centre.
    if (callback != nullptr) statusCallbacks_.push_back(callback);
}

void LSMZoneModel::AddAsyncHandler(IAsyncUpdateHandler* handler)
{
    if (handler != nullptr && std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end())
        handlers_.push_back(handler);
}

ZoneModelRequest LSMZoneModel::Request(LSMDescriptor& descriptor)
{
    ZoneModelRequest request;
    request.create = [&descriptor](CVDiscover& discover) -> std::unique_ptr<IZoneModel> {
        return std::make_unique<LSMZoneModel>(descriptor, discover);
    };
    request.callback = descriptor.callback;
    request.result = &descriptor.result;
    return request;
}

} // namespace ky
