#pragma once
// The application object as the Pelder wizard tests give it: it records the
// refresh requests, opens every view and refuses only the init file's path.
#include "frame/IWizardHost.h"

#include "model/TindrelData.h"

#include <string>
#include <vector>

namespace tdl::test {

class PelderTestHost : public IWizardHost {
public:
    PelderTestHost(TindrelData& init, std::string initPath) : init_(init), initPath_(std::move(initPath)) {}
    std::vector<std::string> updates;  // "hint name"

    void UpdateAllViews(const IView&, int32_t hint, const std::string& name) override {
        updates.push_back(std::to_string(hint) + " " + name);
    }
    bool OpenView(const std::string&, const IView&) override { return true; }
    TindrelData& initFile() override { return init_; }
    bool TestForApplicationReservedFilepath(const std::string& path) override { return path != initPath_; }
    void SetAsSecondaryView(bool) override {}
    void SetKynetID(int32_t) override {}
    void SetChannelNum(int16_t) override {}
    void SetPrefAutoLoadOnOpen(bool) override {}
    bool AdvancedViewVisible() override { return false; }
    void UpdateAdvancedView(int32_t, const std::string&) override {}

private:
    TindrelData& init_;
    std::string initPath_;
};

} // namespace tdl::test
