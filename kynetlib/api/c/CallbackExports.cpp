// Callback registration of the C interface: status and data callbacks of
// C clients (by monitor address, or by virtual matrix in the VB forms) and
// handler objects of in-process callers, on the active zone's monitors.
// Delivery runs on the monitor's translator thread, never on the caller's;
// a removal waits for a delivery in progress and no call follows it.
#include "ExportFrame.h"
#include "model/zones/CVZoneImp.h"
#include "model/zones/ZoneRegistry.h"

#include <cstddef>

using ky::CVDiscover;
using ky::ExportFrame;
using ky::LinkGate;
namespace rc = ky::rc;

// The public records are the library's own (one layout for both sides).
static_assert(sizeof(CVAsyncHeader) == 12 && offsetof(CVAsyncHeader, version) == 9);
static_assert(offsetof(CVAsyncUpdate, updateType) == 12 && offsetof(CVAsyncUpdate, inputs) == 26);
static_assert(offsetof(CVAsyncUpdate, presetCount) == 798 && sizeof(CVAsyncUpdate) == 800);
static_assert(offsetof(CVAsyncData, dataType) == 16 && sizeof(CVAsyncData) == 24);

namespace {

constexpr uint32_t kMatrixGroup = 0x80000000u;

ky::CVZoneImp& ActiveZone() { return *ky::ZoneRegistry::Instance().GetActiveZone(); }

// Registers on the active zone behind the live gate; the zone is then
// activated again so that a new monitor is attached to the packet path.
template <typename Add>
uint32_t Register(uint32_t* zone, Add&& add)
{
    return ExportFrame::Request(zone, LinkGate::Live, [&](CVDiscover&) -> uint32_t {
        ky::CVZoneImp& active = ActiveZone();
        if (!add(active)) return rc::MonitorFailure;
        active.ActivateZone();
        return rc::Success;
    });
}

template <typename Remove>
uint32_t Unregister(uint32_t* zone, Remove&& remove)
{
    return ExportFrame::Request(zone, LinkGate::Live, [&](CVDiscover&) -> uint32_t {
        remove(ActiveZone());
        return rc::Success;
    });
}

} // namespace

KYNET_C_API uint32_t CVRegisterAsyncStatusCallback(uint32_t* zone, uint32_t monitorAddress,
                                                   CVAsyncStatusCallback callback)
{
    if (callback == nullptr || monitorAddress == 0) return rc::InvalidMonitorParameter;
    return Register(zone, [&](ky::CVZoneImp& z) { return z.RegisterAsyncStatusCallback(monitorAddress, callback); });
}

KYNET_C_API uint32_t CVRegisterAsyncCallback(uint32_t* zone, uint32_t monitorAddress, CVAsyncDataCallback callback)
{
    if (callback == nullptr || monitorAddress == 0) return rc::InvalidMonitorParameter;
    return Register(zone, [&](ky::CVZoneImp& z) { return z.RegisterAsyncCallback(monitorAddress, callback); });
}

KYNET_C_API uint32_t VBIRegisterAsyncStatusCallback(uint32_t* zone, uint16_t vm, CVAsyncStatusCallback callback)
{
    return CVRegisterAsyncStatusCallback(zone, kMatrixGroup | vm, callback);
}

KYNET_C_API uint32_t VBIRegisterAsyncCallback(uint32_t* zone, uint16_t vm, CVAsyncDataCallback callback)
{
    return CVRegisterAsyncCallback(zone, kMatrixGroup | vm, callback);
}

KYNET_C_API uint32_t CVRemoveAsyncStatusCallback(uint32_t* zone, uint32_t monitorAddress,
                                                 CVAsyncStatusCallback callback)
{
    if (callback == nullptr || monitorAddress == 0) return rc::InvalidMonitorParameter;
    return Unregister(zone, [&](ky::CVZoneImp& z) { z.RemoveAsyncStatusCallback(monitorAddress, callback); });
}

KYNET_C_API uint32_t CVRemoveAsyncCallback(uint32_t* zone, uint32_t monitorAddress, CVAsyncDataCallback callback)
{
    if (callback == nullptr || monitorAddress == 0) return rc::InvalidMonitorParameter;
    return Unregister(zone, [&](ky::CVZoneImp& z) { z.RemoveAsyncCallback(monitorAddress, callback); });
}

KYNET_C_API uint32_t JPIRegisterAsyncStatusCallback(uint32_t* zone, uint32_t monitorAddress,
                                                    ky::IAsyncUpdateHandler* handler)
{
    if (handler == nullptr) return rc::InvalidMonitorParameter;
    return Register(zone,
                    [&](ky::CVZoneImp& z) { return z.RegisterJPIAsyncStatusCallback(monitorAddress, handler); });
}

KYNET_C_API uint32_t JPIRemoveAsyncStatusCallback(uint32_t* zone, uint32_t monitorAddress,
                                                  ky::IAsyncUpdateHandler* handler)
{
    if (handler == nullptr) return rc::InvalidMonitorParameter;
    return Unregister(zone, [&](ky::CVZoneImp& z) { z.RemoveJPIAsyncStatusCallback(monitorAddress, handler); });
}
