#pragma once
// The monitor layer's ZoneMonitor as a zone's IZoneMonitor: every call is
// forwarded unchanged, so the threads and locks are those of ZoneMonitor
// (registrations on the caller's thread, delivery on the translator's
// worker). Factory() gives the registry's monitor factory.
#include "IZoneMonitor.h"
#include "model/monitor/ZoneMonitor.h"

namespace ky {

class KynetSocketManager;

class ZoneMonitorAdapter : public IZoneMonitor {
public:
    // manager null: the process's socket manager. Throws what ZoneMonitor throws.
    explicit ZoneMonitorAdapter(uint32_t address, KynetSocketManager* manager = nullptr);

    // Monitors of the given socket manager (null: the process's).
    static ZoneMonitorFactory Factory(KynetSocketManager* manager = nullptr);

    uint32_t GetAddress() const override { return monitor_.GetAddress(); }
    void Activate() override { monitor_.Activate(); }
    void Deactivate() override { monitor_.Deactivate(); }
    void AddDataCallback(CVDataCallback callback) override { monitor_.AddDataCallback(callback); }
    void AddStatusCallback(CVStatusCallback callback) override { monitor_.AddStatusCallback(callback); }
    void AddHandler(IAsyncUpdateHandler* handler) override { monitor_.AddHandler(handler); }
    void RemoveDataCallback(CVDataCallback callback) override { monitor_.RemoveDataCallback(callback); }
    void RemoveStatusCallback(CVStatusCallback callback) override { monitor_.RemoveStatusCallback(callback); }
    void RemoveHandler(IAsyncUpdateHandler* handler) override { monitor_.RemoveHandler(handler); }
    bool DeliversOnCurrentThread() const override { return monitor_.DeliversOnCurrentThread(); }

private:
    ZoneMonitor monitor_;
};

} // namespace ky
