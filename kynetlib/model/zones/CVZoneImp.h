#pragma once
// One zone: one connection to one system (a live link) or one Vorm
// configuration file, under its handle. Owns what lives as long as the zone:
// settings, system cache, model, capture logs and monitors.
//
// Kept by value in the registry's zone map and reached only under the
// registry lock (ZoneRegistry.h), on the caller's thread; the monitors, logs
// and model it attaches to the packet path run on the link's threads and
// never touch the zone. Released only by ZoneRegistry::DestroyZone.
#include "CVInterfaceRecords.h"
#include "CVSystemCache.h"
#include "IZoneModel.h"
#include "IZoneMonitor.h"
#include "ZoneLog.h"
#include "stack/link/AuthenticationSettings.h"
#include "stack/link/DriverSettings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ky {

class CVDiscoverBuilder;
class IAsyncUpdateHandler;

class CVZoneImp {
public:
    // Live zone.
    CVZoneImp(uint32_t handle, const DriverSettings& settings, std::string name, bool keepLinkOpen);
    // TCP zone.
    CVZoneImp(uint32_t handle, const DriverSettings& settings, const AuthenticationSettings& auth, std::string name,
              bool keepLinkOpen);
    // Configuration-file zone.
    CVZoneImp(uint32_t handle, std::string filePath, std::string name);
    ~CVZoneImp();
    CVZoneImp(const CVZoneImp&) = delete;
    CVZoneImp& operator=(const CVZoneImp&) = delete;

    // Attaches the zone's logs, model and monitors to the packet path; false
    // when the model cannot refresh its state (monitors after it stay off).
    bool ActivateZone();
    void DeactivateZone();

    // Done once, at zone creation: the zone's cache becomes the model's.
    void SetLSM(std::unique_ptr<IZoneModel> model);
    IZoneModel* GetModel() const { return model_.get(); }
    void RegisterLSMStatusCallback(CVStatusCallback callback);
    void RegisterAsyncHandler(IAsyncUpdateHandler* handler);
    // Takes a handler of RegisterAsyncHandler off the model; it receives
    // nothing once this returns.
    void RemoveAsyncHandler(IAsyncUpdateHandler* handler);

    // 0xFD0D0005 on a configuration-file zone, 0xFD0D000D when the path is
    // logged already, 0xFD0D000F for a log type other than 0 and for a path
    // that exists and is not a regular file (left as it is); the logger's
    // exception when the capture file cannot be opened (nothing inserted).
    uint32_t AddLog(const std::string& path, uint32_t logType, uint32_t points, bool start);
    // Stops and closes the log of the path: 0xFF000000, also when there is
    // none; 0xFD0D000D when a record could not be written or the file not
    // closed cleanly (the reason goes to the debug trace).
    uint32_t RemoveLog(const std::string& path);
    ZoneLog* GetLogPtr(const std::string& path);

    // Callback registry: false when no monitor can be made or it throws.
    bool RegisterAsyncCallback(uint32_t address, CVDataCallback callback);
    bool RegisterAsyncStatusCallback(uint32_t address, CVStatusCallback callback);
    bool RegisterJPIAsyncStatusCallback(uint32_t address, IAsyncUpdateHandler* handler);
    void RemoveAsyncCallback(uint32_t address, CVDataCallback callback);
    void RemoveAsyncStatusCallback(uint32_t address, CVStatusCallback callback);
    void RemoveJPIAsyncStatusCallback(uint32_t address, IAsyncUpdateHandler* handler);
    size_t MonitorCount() const { return monitors_.size(); }
    // True on a thread that is delivering one of the zone's records to its
    // callbacks (a monitor's or the model's).
    bool DeliversOnCurrentThread() const;

    uint32_t GetHandle() const { return handle_; }
    uint32_t GetLinkKind() const { return linkKind_; }
    // Null for a configuration-file zone.
    CVSystemCache* GetSystemCache() { return linkKind_ == 0 ? nullptr : &cache_; }
    DriverSettings& CommSettings() { return commSettings_; }
    DriverSettings GetCommSettings() const { return commSettings_; }
    AuthenticationSettings GetAuthSettings() const { return authSettings_; }
    std::string GetFilePath() const { return filePath_; }
    // The model of a configuration-file zone's Vorm file: imported at the
    // first query and kept, imported again only when the file changed (its
    // size, modification time or identity). Throws what the import throws.
    std::shared_ptr<const CVDiscoverBuilder> FileModel();
    bool KeepLinkOpen() const { return keepLinkOpen_; }
    std::string GetName() const { return name_; }

private:
    IZoneMonitor* FindMonitor(uint32_t address);
    template <typename Add>
    bool Register(uint32_t address, Add add);

    uint32_t handle_;
    std::string name_;
    CVSystemCache cache_;
    std::unique_ptr<IZoneModel> model_;
    std::map<std::string, std::unique_ptr<ZoneLog>> logs_;
    DriverSettings commSettings_;
    AuthenticationSettings authSettings_;
    uint32_t linkKind_ = 0;
    std::string filePath_;
    // The file as it was when fileModel_ was imported from it.
    struct FileStamp {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t seconds = 0, nanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp fileStamp_;
    std::shared_ptr<const CVDiscoverBuilder> fileModel_;
    bool keepLinkOpen_ = false;
    std::vector<std::unique_ptr<IZoneMonitor>> monitors_;
};

} // namespace ky
