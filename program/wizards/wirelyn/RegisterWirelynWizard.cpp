/*
 * Binds the WIRELYN_Wizard window class to WizardKind::Wirelyn through the RegisterWizardWindow
 * template.
 */
#include "RegisterWirelynWizard.h"

#include "WIRELYN_Wizard.h"

#include "frame/WizardRegistration.h"

namespace tdl {

void RegisterWirelynWizard() { RegisterWizardWindow<WIRELYN_Wizard>(WizardKind::Wirelyn); }

} // namespace tdl
