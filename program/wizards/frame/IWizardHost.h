#pragma once
// What a wizard window asks of the application object and of the advanced
// view. The program binds it to Document and the start-up window
// (DocumentWizardHost); tests give a recording host. GUI thread only.
#include "shell/IView.h"

#include <cstdint>
#include <string>

namespace tdl {

class TindrelData;

class IWizardHost {
public:
    virtual ~IWizardHost() = default;
    // Document.
    virtual void UpdateAllViews(const IView& sender, int32_t hint, const std::string& name) = 0;
    virtual bool OpenView(const std::string& name, const IView& sender) = 0;
    virtual TindrelData& initFile() = 0;
    virtual bool TestForApplicationReservedFilepath(const std::string& path) = 0;
    // The advanced view.
    virtual void SetAsSecondaryView(bool secondary) = 0;
    virtual void SetKynetID(int32_t id) = 0;
    virtual void SetChannelNum(int16_t connector) = 0;
    virtual void SetPrefAutoLoadOnOpen(bool flag) = 0;
    virtual bool AdvancedViewVisible() = 0;
    virtual void UpdateAdvancedView(int32_t hint, const std::string& name) = 0;
};

} // namespace tdl
