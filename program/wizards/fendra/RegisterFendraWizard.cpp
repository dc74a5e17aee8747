/*
 * Registers the window class Fendra_Wizard under WizardKind::Fendra through the shared
 * registration template.
 */
#include "RegisterFendraWizard.h"

#include "Fendra_Wizard.h"

#include "frame/WizardRegistration.h"

namespace tdl {

void RegisterFendraWizard() { RegisterWizardWindow<Fendra_Wizard>(WizardKind::Fendra); }

} // namespace tdl
