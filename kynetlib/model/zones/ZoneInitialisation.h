#pragma once
// Turning a client's request into a registered, active zone, and the two
// link helpers that CVDiscover shares. All of it runs on the caller's thread
// with the registry lock held (ZoneRegistry.h); a link is only ever opened or
// closed here and in CVDiscover.
#include "CVInterfaceRecords.h"
#include "IZoneModel.h"
#include "stack/link/AuthenticationSettings.h"
#include "stack/link/DriverSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ky {

class CVDiscover;

// The client's request for a model, as the model layer fills it from the
// client's descriptor: how to build the model over the new zone's discovery
// object (throws std::exception when no model can be made), the status
// callback, and where the result goes (0xFF000000 or 0xFD0D000A).
struct ZoneModelRequest {
    std::function<std::unique_ptr<IZoneModel>(CVDiscover&)> create;
    CVStatusCallback callback = nullptr;
    uint32_t* result = nullptr;
};

// Returns 0xFF000000 with the handle stored through *handleOut (pointed at
// the default handle first when null), or the first failure code. Throws
// std::runtime_error "Failed to activate new zone" when a kept-open zone
// cannot be activated, and what the discovery object throws when a model is
// asked for.
uint32_t InitCommunication(CVCommMethod* method, ZoneModelRequest* model, CVDiagnostics* diagnostics,
                           uint32_t** handleOut);
uint32_t ValidateCommMethod(CVCommMethod* method, ZoneModelRequest* model, CVDiagnostics* diagnostics);
uint32_t ProbeCommLink(CVCommMethod* method);
uint32_t OpenCommLink(DriverSettings settings, AuthenticationSettings auth);
std::string CommSettingName(const CVCommMethod* method);
void CommMethodToDriverSettings(const CVCommMethod* method, DriverSettings& settings);

} // namespace ky
