/*
 * Builds an LSM from a zone's discovery object, ties it to the process's dispatch centre and, when
 * a factory is installed, to a monitor that feeds both. Handlers gather in handlers_ at any time,
 * but reach the centre only between AttachHandlers and Deactivate; attached_ records which side of
 * that line the model is on. Status callbacks travel the same path inside wrappers.
 */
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
    // Keeps the low 16 bits of the destination as the VM number: 0x80000003 asks for VM 3. The
    // count starts at 0 and is capped at kPageSize, so a caller can loop over its page by it.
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
    // The adapter ends with this constructor, so the model can use it only while it is being
    // built.
    LSMDiscoveryAdapter adapter(discover);
    lsm_ = std::make_unique<LSM>(descriptor, adapter);
    // The dispatch centre lives while zones do.
    ZoneRegistry::Instance().SetLastZoneHook([] { LSMDispatchCenter::DestroyInstance(); });
    LSMDispatchCenter* center = LSMDispatchCenter::Instance();
    lsm_->SetDispatchCenter(center);
    if (const ZoneMonitorFactory& factory = ZoneRegistry::Instance().MonitorFactory()) {
        monitor_ = factory(kAllTraffic);
        if (monitor_) {
            // The monitor gets a plain pointer into lsm_. Since lsm_ is declared before monitor_,
            // the monitor is destroyed first; keep that order.
            monitor_->AddHandler(&lsm_->InputHandler());
            monitor_->AddHandler(center);
        }
    }
}

// The zone deactivates its model before it destroys it.
LSMZoneModel::~LSMZoneModel()
{
    // An exception leaving a destructor would end the process. After an earlier Deactivate,
    // attached_ is false and the handlers are not touched again.
    try {
        Deactivate();  // the zone has done so already; never leave a wrapper registered
    } catch (...) {
    }
}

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
    for (const auto& handler : handlers_) center->RegisterHandler(handler);
    attached_ = true;
}

void LSMZoneModel::Deactivate()
{
    // The monitor stops first, then the handlers come off the centre. They stay in handlers_, so a
    // later AttachHandlers registers the same ones again.
    if (monitor_) monitor_->Deactivate();
    if (!attached_) return;
    attached_ = false;
    LSMDispatchCenter* center = LSMDispatchCenter::Instance();
    for (const auto& handler : handlers_) center->UnregisterHandler(handler.get());
}

void LSMZoneModel::AddStatusCallback(CVStatusCallback callback)
{
    if (callback == nullptr) return;
    // One wrapper per callback: a repeated registration finds the old one and switches it back on
    // instead of adding a second that would double the calls.
    for (const auto& wrapper : statusCallbacks_) {
        if (wrapper->GetStatusCallback() == callback) {
            wrapper->Enable();  // registered again: enabled again
            return;
        }
    }
    statusCallbacks_.push_back(std::make_shared<AsyncUpdateHandlerWrapper>(callback));
    Add(statusCallbacks_.back());
}

void LSMZoneModel::AddAsyncHandler(IAsyncUpdateHandler* handler)
{
    // Sharing ownership with an empty shared_ptr gives a pointer that never deletes its target.
    // The handler must therefore stay alive until it has been removed.
    if (handler != nullptr) Add(std::shared_ptr<IAsyncUpdateHandler>(std::shared_ptr<void>(), handler));  // not owned
}

void LSMZoneModel::Add(std::shared_ptr<IAsyncUpdateHandler> handler)
{
    // Handlers are told apart by address, so adding one twice has no effect.
    for (const auto& known : handlers_)
        if (known.get() == handler.get()) return;
    handlers_.push_back(handler);
    if (attached_) LSMDispatchCenter::Instance()->RegisterHandler(std::move(handler));
}

void LSMZoneModel::RemoveAsyncHandler(IAsyncUpdateHandler* handler)
{
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [handler](const auto& h) { return h.get() == handler; });
    // An unknown handler, or null, ends here without reaching the dispatch centre.
    if (it == handlers_.end()) return;
    handlers_.erase(it);
    if (attached_) LSMDispatchCenter::Instance()->UnregisterHandler(handler);
}

bool LSMZoneModel::DeliversOnCurrentThread() const
{
    if (monitor_ && monitor_->DeliversOnCurrentThread()) return true;
    return attached_ && LSMDispatchCenter::Instance()->DeliversOnCurrentThread();
}

ZoneModelRequest LSMZoneModel::Request(LSMDescriptor& descriptor)
{
    ZoneModelRequest request;
    // The lambda and the result pointer both refer to the caller's descriptor, which must outlive
    // the request. The callback is copied now, so a later change to it in the descriptor goes
    // unnoticed.
    request.create = [&descriptor](CVDiscover& discover) -> std::unique_ptr<IZoneModel> {
        return std::make_unique<LSMZoneModel>(descriptor, discover);
    };
    request.callback = descriptor.callback;
    request.result = &descriptor.result;
    return request;
}

} // namespace ky
