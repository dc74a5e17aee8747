// Zone functions of the C interface: opening and destroying zones.
#include "ClientRecords.h"
#include "ExportFrame.h"
#include "model/zones/LSMZoneModel.h"
#include "model/zones/ZoneInitialisation.h"
#include "model/zones/ZoneRegistry.h"

#include <optional>

using ky::ClientRecords;
using ky::ExportFrame;
namespace rc = ky::rc;

namespace {

// Serves as both user name and password when VBI_CVCommInit is called without authentication.
constexpr char kDefaultCredential[] = "elm dew";

// Opens a zone from copies of the caller's records; handleOut as
// InitCommunication takes it (null: no handle handed back; pointing at null:
// the default zone).
uint32_t Open(ky::CVCommMethod& method, LSMDescriptor* lsm, ky::CVDiagnostics* logs, uint32_t** handleOut)
{
    // Holds the request in this frame, so the pointer passed below stays valid through
    // InitCommunication. Without a descriptor it stays empty and null is passed.
    std::optional<ky::ZoneModelRequest> model;
    if (lsm != nullptr) model = ky::LSMZoneModel::Request(*lsm);
    return ky::InitCommunication(&method, model ? &*model : nullptr, logs, handleOut);
}

} // namespace

KYNET_C_API uint32_t CVInitZone(CVCommMethod* method, LSMDescriptor* lsm, CVDiagnostics* logs, uint32_t* handleOut)
{
    if (handleOut == nullptr) return rc::UnrecognizedZoneHandle;
    if (method == nullptr) return rc::InvalidCommMethod;
    return ExportFrame::Guard(rc::CommunicationFailure, [&]() -> uint32_t {
        // The copies live until Open has returned, as the records handed down are passed by
        // pointer.
        ky::CVAuthSettings auth;
        ky::CVCommMethod copy = ClientRecords::CommMethod(*method, auth);
        ky::CVDiagnostics diagnostics;
        if (logs != nullptr && !ClientRecords::Diagnostics(*logs, diagnostics)) return rc::BadValue;
        // A local pointer is handed down, so a change to the pointer itself does not reach the
        // caller; the handle is written through it.
        uint32_t* out = handleOut;
        return Open(copy, lsm, logs != nullptr ? &diagnostics : nullptr, &out);
    });
}

KYNET_C_API uint32_t CVCommInit(CVCommMethod* method, uint32_t* mustBeNull)
{
    // Tested before the method, so a call with both arguments wrong reports the handle.
    if (mustBeNull != nullptr) return rc::UnrecognizedZoneHandle;
    if (method == nullptr) return rc::InvalidCommMethod;
    return ExportFrame::Guard(rc::CommunicationFailure, [&]() -> uint32_t {
        ky::CVAuthSettings auth;
        ky::CVCommMethod copy = ClientRecords::CommMethod(*method, auth);
        // Passing the address of a null pointer selects the default zone.
        uint32_t* out = nullptr;
        return Open(copy, nullptr, nullptr, &out);
    });
}

KYNET_C_API uint32_t VBI_CVCommInit(CVCommMethod* method, VBI_AuthSettings* auth, uint32_t* handleOut)
{
    if (method == nullptr) return rc::InvalidCommMethod;
    return ExportFrame::Guard(rc::CommunicationFailure, [&]() -> uint32_t {
        // Only fills the parameter of CommMethod; the authentication is replaced below.
        ky::CVAuthSettings unused;
        ky::CVCommMethod copy = ClientRecords::CommMethod(*method, unused);
        ky::CVAuthSettings settings = auth == nullptr
                                          ? ClientRecords::Auth(0, kDefaultCredential, kDefaultCredential)
                                          : ClientRecords::Auth(auth->settingType, auth->username, auth->password);
        // Overrides what the method record brought along. settings must outlive the Open call.
        copy.authentication = &settings;
        // Reduces any other nonzero flag to 1, so 5 becomes 1.
        if (copy.keepLinkOpen != 0) copy.keepLinkOpen = 1;
        // A null handleOut is not refused here: it opens the default zone, as CVCommInit does.
        uint32_t* out = handleOut;
        return Open(copy, nullptr, nullptr, &out);
    });
}

KYNET_C_API uint32_t CVOpenSerialPortCommunication(uint32_t* zoneArg, uint8_t comPort, uint32_t baud)
{
    // The braces zero the members not set below, so the record has no utility string and no
    // authentication.
    CVCommMethod method{};
    method.settingType = 1;
    method.baud = baud;
    method.keepLinkOpen = 1;
    method.comID = comPort;
    // zoneArg arrives as mustBeNull, so anything but null returns UnrecognizedZoneHandle.
    return CVCommInit(&method, zoneArg);
}

KYNET_C_API uint32_t CVCommDestroy(uint32_t* zone)
{
    return ExportFrame::Guard(rc::SystemError, [&] { return ky::ZoneRegistry::Instance().DestroyZone(zone); });
}

KYNET_C_API uint32_t CVCloseSerialPortCommunication(uint32_t, uint32_t)
{
    // Passes a null zone and ignores both arguments. The result is dropped, so the caller gets
    // Success even if nothing was destroyed.
    CVCommDestroy(nullptr);
    return rc::Success;
}
