// Plugs the Fendra wizard into the program's start-up: the application
// object opens it for the Tarnex-HD15 board. Linked into the program as an
// object file, so that its registration always runs.
#include "Fendra_Wizard.h"

#include "frame/script/WizardActions.h"
#include "shell/StartupSeams.h"

namespace tdl {
namespace {

const bool kRegistered = [] {
    StartupSeams::Instance().RegisterWizard(WizardKind::Fendra, [] {
        // The UI service exists by now; a scripted run gets the wizard's actions.
        RegisterWizardScriptActions();
        return std::unique_ptr<IWizardView>(std::make_unique<Fendra_Wizard>());
    });
    return true;
}();

} // namespace
} // namespace tdl
