#pragma once
// Applies received status records to the model: Change and Status updates
// become routes, ChangeToAll, DisconnectAll and LocalPreset updates their
// manager operations; fragmented markers are never applied; other update
// types and error records change nothing. Runs on the thread that delivers
// received records (the model monitor's); exceptions of the manager reach
// that caller. List counts beyond a list's 128 entries are not followed.
#include "IAsyncUpdateHandler.h"

namespace ky {

class LSMManager;

class LSMInputHandler : public IAsyncUpdateHandler {
public:
    explicit LSMInputHandler(LSMManager& manager) : manager_(manager) {}
    void HandleAsyncData(const CVAsyncData* data) override;

private:
    LSMManager& manager_;
};

} // namespace ky
