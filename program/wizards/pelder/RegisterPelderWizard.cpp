// Plugs the Pelder wizard into the program's start-up: the application
// object opens it for the Pelder and Lorvet boards. Linked into the program
// as an object file, so that its registration always runs.
#include "PELDER_Wizard.h"

#include "frame/script/WizardActions.h"
#include "shell/StartupSeams.h"

namespace tdl {
namespace {

const bool kRegistered = [] {
    StartupSeams::Instance().RegisterWizard(WizardKind::Pelder, [] {
        // The UI service exists by now; a scripted run gets the wizard's actions.
        RegisterWizardScriptActions();
        return std::unique_ptr<IWizardView>(std::make_unique<PELDER_Wizard>());
    });
    return true;
}();

} // namespace
} // namespace tdl
