#pragma once
// Where the subsystems that come later plug into start-up: the product
// wizards, extra comm links (the serial network link) and the built-in
// self-tests. Each registers a creator here before the program starts;
// without one, start-up tells the operator that the part is missing and ends
// the program (exit code kExitNotAvailable) rather than pretend.
#include "IWizardView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tdl {

class IDevice;

// The wizard window kinds the application object opens.
enum class WizardKind { Pelder, Wirelyn, Fendra };

class StartupSeams {
public:
    using WizardCreator = std::function<std::unique_ptr<IWizardView>()>;
    using LinkCreator = std::function<std::shared_ptr<IDevice>()>;
    // Runs the unit tests and reports to the report path; the output window
    // stays open.
    using SelfTestRunner = std::function<void(const std::string& reportPath)>;

    static StartupSeams& Instance();

    void RegisterWizard(WizardKind kind, WizardCreator creator) { wizards_[kind] = std::move(creator); }
    // A link named by an init file ("SerialKynet") that the program does not build itself.
    void RegisterLink(const std::string& name, LinkCreator creator) { links_[name] = std::move(creator); }
    void RegisterSelfTests(SelfTestRunner runner) { selfTests_ = std::move(runner); }

    const WizardCreator* Wizard(WizardKind kind) const;
    const LinkCreator* Link(const std::string& name) const;
    const SelfTestRunner* SelfTests() const { return selfTests_ ? &selfTests_ : nullptr; }

    void Clear();

private:
    std::map<WizardKind, WizardCreator> wizards_;
    std::map<std::string, LinkCreator> links_;
    SelfTestRunner selfTests_;
};

// Exit code of a start path whose subsystem this build does not contain.
inline constexpr int32_t kExitNotAvailable = 3;

} // namespace tdl
