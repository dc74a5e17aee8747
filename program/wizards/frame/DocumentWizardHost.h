#pragma once
// The wizard host of the running program: the application object and the
// start-up window, which serves as the advanced view. GUI thread only.
#include "IWizardHost.h"

namespace tdl {

class AdvancedForm;
class Document;

class DocumentWizardHost : public IWizardHost {
public:
    explicit DocumentWizardHost(Document& document) : document_(document) {}

    void UpdateAllViews(const IView& sender, int32_t hint, const std::string& name) override;
    bool OpenView(const std::string& name, const IView& sender) override;
    TindrelData& initFile() override;
    bool TestForApplicationReservedFilepath(const std::string& path) override;
    void SetAsSecondaryView(bool secondary) override;
    void SetKynetID(int32_t id) override;
    void SetChannelNum(int16_t connector) override;
    void SetPrefAutoLoadOnOpen(bool flag) override;
    bool AdvancedViewVisible() override;
    void UpdateAdvancedView(int32_t hint, const std::string& name) override;

private:
    // The start-up window; none while it is not there.
    static AdvancedForm* Advanced();

    Document& document_;
};

} // namespace tdl
