/*
 * Wraps a monitor for one address; the factory keeps the raw manager pointer, which must stay
 * valid while it is used.
 */
#include "ZoneMonitorAdapter.h"

namespace ky {

ZoneMonitorAdapter::ZoneMonitorAdapter(uint32_t address, KynetSocketManager* manager) : monitor_(address, manager) {}

ZoneMonitorFactory ZoneMonitorAdapter::Factory(KynetSocketManager* manager)
{
    return [manager](uint32_t address) -> std::unique_ptr<IZoneMonitor> {
        return std::make_unique<ZoneMonitorAdapter>(address, manager);
    };
}

} // namespace ky
