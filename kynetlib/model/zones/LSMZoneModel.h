#pragma once
// A zone's logical switching model: the LSM built over the zone's discovery
// object, its status dump through the registry's requests, and the
// application-side handlers put on the process's dispatch centre while the
// zone is active: the handlers the zone adds, and the client's status
// callbacks, each in a wrapper that disables it for good when it returns
// false or throws. The model's monitor (all traffic into the model's input
// handler) comes from the registry's monitor factory when one is installed.
//
// Threads: the zone's (caller's thread, registry lock held). The status
// callbacks' wrappers are shared with the dispatch centre, so that one whose
// call is in progress outlives its model.
#include "IZoneModel.h"
#include "IZoneMonitor.h"
#include "ZoneInitialisation.h"
#include "model/lsm/LSM.h"
#include "model/monitor/AsyncUpdateHandlerWrapper.h"

#include <memory>
#include <vector>

namespace ky {

class LSMZoneModel : public IZoneModel {
public:
    // Builds the model (throws as LSM does).
    LSMZoneModel(const LSMDescriptor& descriptor, CVDiscover& discover);
    ~LSMZoneModel() override;

    CVSystemCache MakeSystemCache() override;
    void ActivateMonitor() override;
    bool RequestStatusDump() override;
    void AttachHandlers() override;
    void Deactivate() override;
    void AddStatusCallback(CVStatusCallback callback) override;
    void AddAsyncHandler(IAsyncUpdateHandler* handler) override;
    void RemoveAsyncHandler(IAsyncUpdateHandler* handler) override;
    bool DeliversOnCurrentThread() const override;

    LSM& Model() { return *lsm_; }
    // The request a zone-creating entry point passes for a client's descriptor.
    static ZoneModelRequest Request(LSMDescriptor& descriptor);

private:
    void Add(std::shared_ptr<IAsyncUpdateHandler> handler);

    std::unique_ptr<LSM> lsm_;
    std::unique_ptr<IZoneMonitor> monitor_;
    std::vector<std::shared_ptr<IAsyncUpdateHandler>> handlers_;  // the plain ones not owned
    std::vector<std::shared_ptr<AsyncUpdateHandlerWrapper>> statusCallbacks_;
    bool attached_ = false;  // handlers are on the dispatch centre
};

} // namespace ky
