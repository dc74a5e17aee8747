// Capture logs of the C interface: zone logs, the packet log of the default
// zone, and the log of all traffic.
#include "ExportFrame.h"
#include "ProcessCaptureLog.h"
#include "model/zones/ZoneRegistry.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/capture/CaptureLogRefused.h"

#include <mutex>
#include <string>

using ky::ExportFrame;
using ky::LinkGate;
namespace rc = ky::rc;

namespace {

constexpr char kDefaultZoneLog[] = "c:/kynet_log.acp";
constexpr char kPacketLogName[] = "KyLogFile.acp";
constexpr uint32_t kPacketLogPoints = 5;

// Full path of the packet log StartPktLog started last (empty: none); read
// and written under the library lock.
std::string& PacketLogPath()
{
    // Keeps its value between calls, because the stop, pause and resume exports of the packet log
    // take no path of their own.
    static std::string path;
    return path;
}

ky::LibraryLock& LibraryLock() { return ky::ZoneRegistry::Instance().Lock(); }

ky::CVZoneImp* ActiveZone() { return ky::ZoneRegistry::Instance().GetActiveZone(); }

// One step (pause, resume) on a log of the active zone; 0xFD0D000E when the
// zone has no log of that path.
uint32_t LogStep(uint32_t* zone, const char* path, void (ky::ZoneLog::*step)())
{
    return ExportFrame::Request(zone, LinkGate::Live, [&](ky::CVDiscover&) -> uint32_t {
        ky::ZoneLog* log = ActiveZone()->GetLogPtr(path != nullptr ? path : "");
        if (log == nullptr) return rc::UnrecognizedLog;
        (log->*step)();
        return rc::Success;
    });
}

// A zone-log export on the packet log of the default zone, under the
// library lock that guards the packet log's path.
uint32_t PacketLogStep(uint32_t (*zoneLogStep)(uint32_t*, const char*))
{
    return ExportFrame::Guard(rc::CommunicationFailure, [&] {
        // The step called below is a complete export whose request takes the library lock again,
        // so this relies on the lock letting the same thread enter twice.
        std::lock_guard guard(LibraryLock());
        return zoneLogStep(nullptr, PacketLogPath().c_str());
    });
}

} // namespace

KYNET_C_API uint32_t CVStartZoneLog(uint32_t* zone, const char* path, uint32_t logType, uint32_t interceptionPoints)
{
    // No interception points is refused before the zone is touched. A log type other than 0 is
    // refused inside the request, so with a zone that cannot be opened the caller sees
    // CommunicationFailure instead.
    if (interceptionPoints == 0) return rc::InvalidLogParameter;
    return ExportFrame::Request(zone, LinkGate::Live, [&](ky::CVDiscover&) -> uint32_t {
        if (logType != 0) return rc::InvalidLogParameter;
        const std::string file = path != nullptr ? path : kDefaultZoneLog;
        ky::CVZoneImp* active = ActiveZone();
        const uint32_t added = active->AddLog(file, logType, interceptionPoints, false);
        if (added != rc::Success) {
            ky::Ky_Debug(2, "pZone->AddLog(%s) failed!  Return val == %x\n", file.c_str(), added);
            return added;
        }
        // Adding a log and starting it are separate steps, and AddLog returns just a code, so the
        // new log is fetched by its path.
        ky::ZoneLog* log = active->GetLogPtr(file);
        if (log == nullptr) {
            ky::Ky_Debug(2, "pZone->GetLogPtr(%s) returned a NULL pointer!\n", file.c_str());
            return rc::LogFailure;
        }
        log->Start();
        return rc::Success;
    });
}

KYNET_C_API uint32_t CVPauseZoneLog(uint32_t* zone, const char* path)
{
    return LogStep(zone, path, &ky::ZoneLog::Pause);
}

KYNET_C_API uint32_t CVResumeZoneLog(uint32_t* zone, const char* path)
{
    return LogStep(zone, path, &ky::ZoneLog::Resume);
}

KYNET_C_API uint32_t CVStopZoneLog(uint32_t* zone, const char* path)
{
    return ExportFrame::Request(zone, LinkGate::Live, [&](ky::CVDiscover&) -> uint32_t {
        return ActiveZone()->RemoveLog(path != nullptr ? path : "");
    });
}

KYNET_C_API uint32_t StartPktLog(const char* directory)
{
    if (directory == nullptr) return rc::BadValue;
    return ExportFrame::Guard(rc::CommunicationFailure, [&]() -> uint32_t {
        // Held from stopping the old log to storing the new path, so that no other thread's pause
        // or stop sees a path in between.
        std::lock_guard guard(LibraryLock());
        std::string& path = PacketLogPath();
        if (!path.empty()) {
            // The code is ignored: the old log may already be stopped, since StopPktLog leaves the
            // stored path in place.
            CVStopZoneLog(nullptr, path.c_str());
            path.clear();
        }
        path = directory;
        // The separator follows the caller's style: one backslash anywhere selects the backslash,
        // otherwise a slash is used. "C:\logs" gives "C:\logs\KyLogFile.acp" and "/tmp/" gives
        // "/tmp/KyLogFile.acp". The test for an empty path must come first, as back() needs at
        // least one character.
        const char separator = path.find('\\') != std::string::npos ? '\\' : '/';
        if (path.empty() || path.back() != separator) path += separator;
        path += kPacketLogName;
        const uint32_t result = CVStartZoneLog(nullptr, path.c_str(), 0, kPacketLogPoints);
        // A log that did not start leaves no path behind, so the next StartPktLog has nothing to
        // stop.
        if (result != rc::Success) path.clear();
        ky::Ky_Debug(2, "Returning result %x from StartPktLog(%s)\n", result, directory);
        return result;
    });
}

KYNET_C_API uint32_t StopPktLog(void)
{
    return PacketLogStep(CVStopZoneLog);
}

KYNET_C_API uint32_t PausePktLog(void)
{
    return PacketLogStep(CVPauseZoneLog);
}

KYNET_C_API uint32_t ResumePktLog(void)
{
    return PacketLogStep(CVResumeZoneLog);
}

KYNET_C_API uint32_t CVSetLogFilePath(const char* directory)
{
    if (directory == nullptr) return rc::BadValue;
    return ExportFrame::Guard(rc::SystemError, [&]() -> uint32_t {
        std::lock_guard guard(LibraryLock());
        // A refused file is reported as the caller's bad value; other exceptions pass this block
        // and Guard turns them into SystemError.
        try {
            ky::ProcessCaptureLog::Instance().Replace(std::string(directory) + "\\KynetLib.acp");
        } catch (const ky::CaptureLogRefused& refused) {
            ky::Ky_Debug(1, "%s\n", refused.what());
            return rc::BadValue;
        }
        return rc::Success;
    });
}
