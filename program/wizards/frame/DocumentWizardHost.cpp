/*
 * Passes wizard requests on to one of two targets: the document, held by reference and so required
 * to outlive this host, or the advanced form, looked up afresh on every call. Requests to the form
 * do nothing when there is none.
 */
#include "DocumentWizardHost.h"

#include "shell/AdvancedForm.h"
#include "shell/Document.h"

#include <QApplication>

namespace tdl {

AdvancedForm* DocumentWizardHost::Advanced() {
    // The first top-level widget of the type wins. No pointer is kept between calls, so a form
    // that has since been destroyed is not reached through a stale one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<AdvancedForm*>(w)) return form;
    return nullptr;
}

void DocumentWizardHost::UpdateAllViews(const IView& sender, int32_t hint, const std::string& name) {
    document_.UpdateAllViews(sender, hint, name);
}

bool DocumentWizardHost::OpenView(const std::string& name, const IView& sender) {
    return document_.OpenView(name, sender);
}

TindrelData& DocumentWizardHost::initFile() { return document_.initFile(); }

bool DocumentWizardHost::TestForApplicationReservedFilepath(const std::string& path) {
    return document_.TestForApplicationReservedFilepath(path);
}

void DocumentWizardHost::SetAsSecondaryView(bool secondary) {
    if (AdvancedForm* form = Advanced()) form->SetAsSecondaryView(secondary);
}

void DocumentWizardHost::SetKynetID(int32_t id) {
    if (AdvancedForm* form = Advanced()) form->SetKynetID(id);
}

void DocumentWizardHost::SetChannelNum(int16_t connector) {
    if (AdvancedForm* form = Advanced()) form->SetChannelNum(connector);
}

void DocumentWizardHost::SetPrefAutoLoadOnOpen(bool flag) {
    if (AdvancedForm* form = Advanced()) form->SetPrefAutoLoadOnOpen(flag);
}

bool DocumentWizardHost::AdvancedViewVisible() {
    AdvancedForm* form = Advanced();
    // A missing form counts as not visible, the same answer as for a hidden one.
    return form && form->isVisible();
}

void DocumentWizardHost::UpdateAdvancedView(int32_t hint, const std::string& name) {
    if (AdvancedForm* form = Advanced()) form->UpdateUI(hint, name);
}

} // namespace tdl
