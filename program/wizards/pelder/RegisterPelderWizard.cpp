/*
 * Ties the PELDER_Wizard window class to WizardKind::Pelder when called.
 */
#include "RegisterPelderWizard.h"

#include "PELDER_Wizard.h"

#include "frame/WizardRegistration.h"

namespace tdl {

void RegisterPelderWizard() { RegisterWizardWindow<PELDER_Wizard>(WizardKind::Pelder); }

} // namespace tdl
