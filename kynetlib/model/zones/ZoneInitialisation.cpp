/*
 * Turns a client's description of a link or log file into the active zone. InitCommunication runs
 * the whole path under the registry lock: check the arguments, retire the old zone, probe the
 * link, create the zone, add logs, build the model, hand out the handle and activate. The helpers
 * translate the client's struct into driver and authentication settings and test the link.
 * Failures of logs and of the model go into their own result fields, while early failures are
 * returned as codes.
 */
#include "ZoneInitialisation.h"

#include "CVDiscover.h"
#include "ZoneRegistry.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/ResultCode.h"

#include <cstring>
#include <exception>
#include <fstream>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace ky {
namespace {

AuthenticationSettings AuthOf(const CVCommMethod* method)
{
    if (method->authentication == nullptr) return AuthenticationSettings();
    const CVAuthSettings& a = *method->authentication;
    // The client's fields may be full to the last byte with no terminator. One extra zeroed byte
    // makes each copy a valid C string.
    char user[sizeof a.username + 1] = {};
    char password[sizeof a.password + 1] = {};
    std::memcpy(user, a.username, sizeof a.username);
    std::memcpy(password, a.password, sizeof a.password);
    return AuthenticationSettings(a.settingType, user, password);
}

// A TCP zone always keeps its link open: it authenticates once per link.
bool KeepsLinkOpen(const CVCommMethod* method)
{
    return method->settingType == kDriverTcp || method->keepLinkOpen != 0;
}

} // namespace

std::string CommSettingName(const CVCommMethod* method)
{
    static const char* const kPrefixes[] = {nullptr, "sp", "ethernet", "parl_sp", "modem", "parl_modem", "UDP", "TCP"};
    if (method->settingType == 0) return method->utilityString != nullptr ? method->utilityString : "";
    // Guards the table index below, whose last entry is 7. With type 2 and a next number of 5, the
    // name is "ethernet5".
    if (method->settingType > 7) return "Invalid CommSetting type";
    return kPrefixes[method->settingType] + std::to_string(ZoneRegistry::Instance().NextNameNumber());
}

void CommMethodToDriverSettings(const CVCommMethod* method, DriverSettings& settings)
{
    if (method->settingType == 0) return;
    settings.Init(method->settingType <= 7 ? method->settingType : 0);
    settings.SetCommID(method->comID);
    settings.SetBaud(method->baud);
    const char* text = method->utilityString;
    if (text != nullptr && text[0] != 0) {
        // The one client text is stored as phone number, adapter name and host name alike, cut so
        // that a terminator still fits.
        const uint32_t length = static_cast<uint32_t>(strnlen(text, DriverSettings::kTextSize - 1));
        settings.SetPhoneNumber(text, length);
        settings.SetAdapterName(text, length);
        settings.SetHostName(text, length);
    }
}

uint32_t OpenCommLink(DriverSettings settings, AuthenticationSettings auth)
{
    return ZoneRegistry::Instance().LinkOwner().Open(settings, auth);
}

uint32_t ValidateCommMethod(CVCommMethod* method, ZoneModelRequest* model, CVDiagnostics* diagnostics)
{
    if (method == nullptr) return rc::InvalidCommMethod;
    // Changes the client's struct, so that later steps can use the string without a null check,
    // such as the file path given to CreateZone.
    if (method->utilityString == nullptr) method->utilityString = "";
    if (method->settingType == 0 && (model != nullptr || diagnostics != nullptr)) return rc::UnsupportedOnCommLink;
    return rc::Success;
}

uint32_t ProbeCommLink(CVCommMethod* method)
{
    if (method->settingType == 0) {
        std::error_code error;
        const char* path = method->utilityString != nullptr ? method->utilityString : "";
        // Tested before opening, since a directory can open as a stream on some platforms. The
        // error_code overload reports a bad path as false instead of throwing.
        if (!std::filesystem::is_regular_file(path, error)) return rc::FileOpenFailed;
        std::ifstream file(path);
        return file.is_open() ? rc::Success : rc::FileOpenFailed;
    }
    DriverSettings settings(0, 0);
    CommMethodToDriverSettings(method, settings);
    uint32_t result;
    if (method->settingType == kDriverTcp) {
        try {
            // An exception on a TCP link counts as failed authentication. For other kinds it
            // leaves this function, and InitCommunication makes it SystemError.
            result = OpenCommLink(settings, AuthOf(method));
        } catch (...) {
            return rc::AuthenticationFailure;
        }
    } else {
        result = OpenCommLink(settings, AuthenticationSettings());
    }
    if (result != rc::Success) return result;
    ZoneRegistry& registry = ZoneRegistry::Instance();
    // A link that is to stay open gets a session to hold it; otherwise the probe closes what it
    // opened.
    if (KeepsLinkOpen(method))
        registry.CreateLinkSession();
    else
        registry.CloseCommLink();
    return rc::Success;
}

uint32_t InitCommunication(CVCommMethod* method, ZoneModelRequest* model, CVDiagnostics* diagnostics,
                           uint32_t** handleOut)
{
    ZoneRegistry& registry = ZoneRegistry::Instance();
    std::lock_guard guard(registry.Lock());

    // Comes before the old zone is touched, so a bad argument leaves the running zone as it was.
    if (uint32_t r = ValidateCommMethod(method, model, diagnostics); r != rc::Success) return r;
    // The old link must be closed before the probe, because MediatorLinkOwner refuses to open a
    // second one. If the probe then fails, no zone is active.
    if (CVZoneImp* active = registry.GetActiveZone()) {
        active->DeactivateZone();
        registry.CloseCommLink();
        registry.SetActiveZone(nullptr);
    }
    uint32_t probe;
    try {
        probe = ProbeCommLink(method);
    } catch (...) {
        return rc::SystemError;
    }
    if (probe != rc::Success) return probe;

    // Named only after a successful probe, so failed attempts use up no number.
    const std::string name = CommSettingName(method);
    uint32_t handle;
    if (method->settingType == 0) {
        handle = registry.CreateZone(method->utilityString, name);
    } else {
        DriverSettings settings(0, 0);
        CommMethodToDriverSettings(method, settings);
        if (method->settingType == kDriverTcp)
            handle = registry.CreateZone(settings, AuthOf(method), name, true);
        else
            handle = registry.CreateZone(settings, name, method->keepLinkOpen != 0);
    }
    CVZoneImp* zone = registry.FindZone(&handle);
    registry.SetActiveZone(zone);

    if (diagnostics != nullptr) {
        for (uint32_t i = 0; i < diagnostics->count; ++i) {
            // Stands as the entry's result when its path or one of the input arrays is missing;
            // the loop then goes on to the next entry.
            uint32_t result = rc::InvalidLogParameter;
            const char* path = diagnostics->logPaths != nullptr ? diagnostics->logPaths[i] : nullptr;
            if (path != nullptr && diagnostics->logTypes != nullptr && diagnostics->interceptionPoints != nullptr) {
                // A capture file that cannot be created fails its own entry;
                // the zone and its handle still reach the caller.
                try {
                    result = zone->AddLog(path, diagnostics->logTypes[i], diagnostics->interceptionPoints[i], true);
                } catch (const std::exception&) {
                    result = rc::FileOpenFailed;
                }
            }
            if (diagnostics->results != nullptr) diagnostics->results[i] = result;
        }
    }

    if (model != nullptr) {
        Ky_Debug(4, "Before instance of CVDiscover\n");
        // Lives only to the end of this block, so the model must take what it needs from it while
        // being created.
        CVDiscover discover(&handle, 0);
        Ky_Debug(4, "Before LSM creation\n");
        try {
            // An empty create function takes the same way out as a failed build: the result field
            // gets LSMCreationFailure, and the zone carries on without stopping the call.
            if (!model->create) throw std::runtime_error("Unable to create LSM");
            zone->SetLSM(model->create(discover));
            zone->RegisterLSMStatusCallback(model->callback);
            if (model->result != nullptr) *model->result = rc::Success;
        } catch (const std::exception&) {
            if (model->result != nullptr) *model->result = rc::LSMCreationFailure;
        }
    }

    if (handleOut != nullptr) {
        // A null inner pointer is aimed at the registry's default handle; otherwise the value goes
        // where the client points. This happens before activation, so the handle is already
        // written if that throws.
        if (*handleOut == nullptr) *handleOut = &registry.DefaultHandle();
        **handleOut = handle;
    }

    // A zone whose link is not kept open is not activated here, and the call still succeeds.
    if (KeepsLinkOpen(method)) {
        Ky_Debug(4, "Before ActivateZone\n");
        CVZoneImp* active = registry.GetActiveZone();
        if (active == nullptr || !active->ActivateZone()) {
            // Overwrites a Success stored earlier when the model was built. Unlike the early
            // failures, this one reaches the caller as an exception.
            if (model != nullptr && model->result != nullptr) *model->result = rc::LSMCreationFailure;
            throw std::runtime_error("Failed to activate new zone");
        }
    }
    Ky_Debug(4, "end of InitCommunication\n");
    return rc::Success;
}

} // namespace ky
