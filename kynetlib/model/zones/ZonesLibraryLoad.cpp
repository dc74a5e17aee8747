// Load hook of the shared library: zones get their monitors from the monitor
// layer. Only the shared library links this file whole, so test programs
// install the factory they want themselves.
#include "ZoneMonitorAdapter.h"
#include "ZoneRegistry.h"

namespace {

__attribute__((constructor)) void KynetZonesLoaded()
{
    ky::ZoneRegistry::Instance().SetMonitorFactory(ky::ZoneMonitorAdapter::Factory());
}

} // namespace
