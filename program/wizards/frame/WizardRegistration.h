#pragma once
// How a wizard window plugs into the program's start-up: a creator under its
// kind, which also gives a scripted run the wizards' actions.
#include "frame/script/WizardActions.h"
#include "shell/IWizardView.h"
#include "shell/StartupSeams.h"

#include <memory>

namespace tdl {

template <typename Wizard>
void RegisterWizardWindow(WizardKind kind) {
    StartupSeams::Instance().RegisterWizard(kind, [] {
        // The UI service exists by now (the creator runs when a wizard opens).
        RegisterWizardScriptActions();
        return std::unique_ptr<IWizardView>(std::make_unique<Wizard>());
    });
}

} // namespace tdl
