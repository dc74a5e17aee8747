#pragma once
// The advanced view as the application object drives it: binding the
// controller and device, refresh and failure notices, and being shown as the
// main or as a secondary view. GUI thread only.
#include "IView.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tdl {

class IConfigController;
class IDevice;
class IProgress;

class IAdvancedView : public IView {
public:
    virtual void Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device) = 0;
    virtual void UpdateUI(int32_t kind, const std::string& name) = 0;
    virtual void CommFailure(const std::string& message) = 0;
    virtual void SetAsSecondaryView(bool secondary) = 0;
    virtual void DisplayStatusMessage(const std::string& text) = 0;
    // Checks and disables the real-time-update box (opened from a wizard).
    virtual void LockRealTimeUpdate() = 0;
    // Makes the view visible and gives it the focus.
    virtual void ShowView() = 0;
    virtual void HideView() = 0;
    // The progress sink the controller reports to.
    virtual IProgress* Progress() = 0;
};

} // namespace tdl
