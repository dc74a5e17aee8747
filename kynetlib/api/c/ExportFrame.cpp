/*
 * Decides which link kinds a request's gate turns away. Request asks after building its discovery
 * object, because the link kind comes from that object.
 */
#include "ExportFrame.h"

#include "stack/link/DriverSettings.h"

namespace ky {

bool ExportFrame::Refuses(LinkGate gate, uint32_t linkKind)
{
    const bool commandLanguage = linkKind == kDriverParlSerial || linkKind == kDriverParlModem;
    switch (gate) {
    case LinkGate::Live:
        return linkKind == 0;
    case LinkGate::Configuration:
        return linkKind == 0 || commandLanguage;
    case LinkGate::NoCommandLanguage:
        return commandLanguage;
    case LinkGate::None:
        break;
    }
    return false;
}

} // namespace ky
