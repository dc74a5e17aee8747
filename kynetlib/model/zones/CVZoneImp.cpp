/*
 * Runs one zone: it holds the model, capture logs and address monitors, and switches them on and
 * off together. linkKind_ decides much of the behaviour: at 0 the zone has no link, so activation
 * does nothing and logs are refused, while FileModel serves the configuration file. On a live
 * zone, SetLSM supplies the model and its cache, AddLog and the Register methods add logs and
 * monitors, and ActivateZone then puts them to work in a fixed order. The destructor deactivates
 * before it releases anything.
 */
#include "CVZoneImp.h"

#include "CVDiscoverBuilder.h"
#include "ZoneRegistry.h"
#include "model/vorm/VormImporter.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/ResultCode.h"
#include "stack/diag/capture/ACPLogger.h"
#include "stack/diag/capture/CaptureLogRefused.h"

#include <sys/stat.h>
#include <utility>

namespace ky {

CVZoneImp::CVZoneImp(uint32_t handle, const DriverSettings& settings, std::string name, bool keepLinkOpen)
    : handle_(handle), name_(std::move(name)), commSettings_(settings), keepLinkOpen_(keepLinkOpen)
{
    const uint32_t type = settings.GetType();
    // A type outside 1 to 7 leaves linkKind_ at 0, so such a zone is treated like a
    // configuration-file zone: GetSystemCache returns null and AddLog refuses.
    if (type >= 1 && type <= 7) linkKind_ = type;
}

CVZoneImp::CVZoneImp(uint32_t handle, const DriverSettings& settings, const AuthenticationSettings& auth,
                     std::string name, bool keepLinkOpen)
    : CVZoneImp(handle, settings, std::move(name), keepLinkOpen)
{
    authSettings_ = auth;
}

// linkKind_ keeps its default 0, and the file is not touched until FileModel is called.
CVZoneImp::CVZoneImp(uint32_t handle, std::string filePath, std::string name)
    : handle_(handle), name_(std::move(name)), commSettings_(0, 0), filePath_(std::move(filePath))
{
}

CVZoneImp::~CVZoneImp()
{
    // Deactivation comes first so that the model and monitors are stopped before they are
    // destroyed; the logs are closed last. A destructor has no return code, so a failed close is
    // only traced.
    DeactivateZone();
    model_.reset();
    monitors_.clear();
    for (auto& [path, log] : logs_)
        if (!log->Close()) Ky_Debug(1, "Capture log %s failed: %s\n", path.c_str(), log->Error().c_str());
    logs_.clear();
}

std::shared_ptr<const CVDiscoverBuilder> CVZoneImp::FileModel()
{
    // Stamped before the import: a change made while it reads shows at the
    // next query.
    struct stat info {};
    const bool stamped = ::stat(filePath_.c_str(), &info) == 0;
    FileStamp stamp;
    if (stamped)
        stamp = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                 static_cast<uint64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                 static_cast<int64_t>(info.st_mtim.tv_nsec)};
    // The stamp must match in every field: a file replaced by another of the same size and time
    // still differs by inode and is imported again.
    if (fileModel_ && stamped && stamp == fileStamp_) return fileModel_;
    // Dropped before the import, so that if the import throws, no outdated model stays behind.
    // Callers that still hold the old model keep it alive through their shared_ptr.
    fileModel_.reset();
    auto model = std::make_shared<CVDiscoverBuilder>();
    VormImporter importer(*model, filePath_);
    // Without a stamp a later change could not be noticed, so the model is returned but not kept,
    // and the next call imports again.
    if (stamped) {
        fileModel_ = model;
        fileStamp_ = stamp;
    }
    return model;
}

bool CVZoneImp::ActivateZone()
{
    if (linkKind_ == 0) return true;
    // Logs resume before the model sends its status requests, and the model's monitor starts
    // before them too, so both are in place when the answers arrive.
    for (auto& [path, log] : logs_) log->Unsuspend();
    if (model_) {
        model_->ActivateMonitor();
        // On failure the logs and the model's monitor stay as they were just set; DeactivateZone
        // is what turns them off.
        if (!model_->RequestStatusDump()) return false;
        model_->AttachHandlers();
    }
    for (auto& monitor : monitors_) monitor->Activate();
    return true;
}

void CVZoneImp::DeactivateZone()
{
    if (linkKind_ == 0) return;
    if (model_) model_->Deactivate();
    for (auto& monitor : monitors_) monitor->Deactivate();
    // Suspended last, after the model and monitors have stopped; the logs stay in the map, and
    // ActivateZone resumes them.
    for (auto& [path, log] : logs_) log->Suspend();
}

void CVZoneImp::SetLSM(std::unique_ptr<IZoneModel> model)
{
    model_ = std::move(model);
    // The cache is held by value, so what the zone learns later stays in its own copy. A null
    // model leaves the present cache in place.
    if (model_) cache_ = model_->MakeSystemCache();
}

void CVZoneImp::RegisterLSMStatusCallback(CVStatusCallback callback)
{
    if (callback != nullptr && model_) model_->AddStatusCallback(callback);
}

void CVZoneImp::RegisterAsyncHandler(IAsyncUpdateHandler* handler)
{
    if (model_) model_->AddAsyncHandler(handler);
}

void CVZoneImp::RemoveAsyncHandler(IAsyncUpdateHandler* handler)
{
    if (model_) model_->RemoveAsyncHandler(handler);
}

uint32_t CVZoneImp::AddLog(const std::string& path, uint32_t logType, uint32_t points, bool start)
{
    if (linkKind_ == 0) return rc::UnsupportedOnCommLink;
    // Checked before the logger is made, so that a path in use is not opened a second time. It
    // also precedes the type check: a path already logged, given with type 3, yields LogFailure
    // and not InvalidLogParameter.
    if (logs_.count(path) != 0) return rc::LogFailure;
    if (logType != 0) return rc::InvalidLogParameter;
    std::shared_ptr<ACPLogger> logger;
    try {
        logger = std::make_shared<ACPLogger>(path.c_str());
    } catch (const CaptureLogRefused& refused) {
        Ky_Debug(1, "%s\n", refused.what());
        return rc::InvalidLogParameter;
    }
    // Taken for the trace below, because the move leaves logger empty.
    const void* address = logger.get();
    auto [it, inserted] = logs_.emplace(path, std::make_unique<ZoneLog>(std::move(logger), points));
    if (start) it->second->Start();
    Ky_Debug(2, "Created ACPLogger at address 0x%x, path = %s, and added to map.\n",
             unsigned(reinterpret_cast<uintptr_t>(address)), path.c_str());
    return rc::Success;
}

uint32_t CVZoneImp::RemoveLog(const std::string& path)
{
    auto it = logs_.find(path);
    if (it == logs_.end()) return rc::Success;
    // Ownership moves out of the map first, so the log can still be closed and asked for its error
    // after the entry is gone. The path is free for AddLog again even when the close fails.
    const std::unique_ptr<ZoneLog> log = std::move(it->second);
    logs_.erase(it);
    if (log->Close()) return rc::Success;
    Ky_Debug(1, "Capture log %s failed: %s\n", path.c_str(), log->Error().c_str());
    return rc::LogFailure;
}

// The zone keeps ownership: the pointer is valid until RemoveLog for this path or the end of the
// zone.
ZoneLog* CVZoneImp::GetLogPtr(const std::string& path)
{
    Ky_Debug(4, "Looking for LogPtr in CVZoneImp::GetLogPtr(%s)\n", path.c_str());
    auto it = logs_.find(path);
    if (it != logs_.end()) return it->second.get();
    Ky_Debug(2, "Could NOT find a logger with path %s in CVZoneImp::GetLogPtr()!\n", path.c_str());
    return nullptr;
}

bool CVZoneImp::DeliversOnCurrentThread() const
{
    for (const auto& monitor : monitors_)
        if (monitor->DeliversOnCurrentThread()) return true;
    return model_ && model_->DeliversOnCurrentThread();
}

IZoneMonitor* CVZoneImp::FindMonitor(uint32_t address)
{
    for (auto& monitor : monitors_)
        if (monitor->GetAddress() == address) return monitor.get();
    return nullptr;
}

// Applies add to the monitor of the address, making the monitor first if there is none. Data,
// status and handler registrations for one address thus share a single monitor. A new monitor is
// not activated here; ActivateZone does that for those in the list.
template <typename Add>
bool CVZoneImp::Register(uint32_t address, Add add)
{
    try {
        if (IZoneMonitor* monitor = FindMonitor(address)) {
            add(*monitor);
            return true;
        }
        const ZoneMonitorFactory& factory = ZoneRegistry::Instance().MonitorFactory();
        if (!factory) return false;
        std::unique_ptr<IZoneMonitor> monitor = factory(address);
        if (!monitor) return false;
        add(*monitor);
        // Stored only after add succeeded: if add throws, the new monitor is destroyed and the
        // list is unchanged.
        monitors_.push_back(std::move(monitor));
        return true;
    } catch (...) {
        return false;
    }
}

bool CVZoneImp::RegisterAsyncCallback(uint32_t address, CVDataCallback callback)
{
    return Register(address, [callback](IZoneMonitor& m) { m.AddDataCallback(callback); });
}

bool CVZoneImp::RegisterAsyncStatusCallback(uint32_t address, CVStatusCallback callback)
{
    return Register(address, [callback](IZoneMonitor& m) { m.AddStatusCallback(callback); });
}

bool CVZoneImp::RegisterJPIAsyncStatusCallback(uint32_t address, IAsyncUpdateHandler* handler)
{
    return Register(address, [handler](IZoneMonitor& m) { m.AddHandler(handler); });
}

// An address without a monitor is ignored. The monitor stays in the list even after its last
// callback is removed, so MonitorCount does not drop.
void CVZoneImp::RemoveAsyncCallback(uint32_t address, CVDataCallback callback)
{
    if (IZoneMonitor* m = FindMonitor(address)) m->RemoveDataCallback(callback);
}

void CVZoneImp::RemoveAsyncStatusCallback(uint32_t address, CVStatusCallback callback)
{
    if (IZoneMonitor* m = FindMonitor(address)) m->RemoveStatusCallback(callback);
}

void CVZoneImp::RemoveJPIAsyncStatusCallback(uint32_t address, IAsyncUpdateHandler* handler)
{
    if (IZoneMonitor* m = FindMonitor(address)) m->RemoveHandler(handler);
}

} // namespace ky
