/*
 * Looks up registered creators in the maps of one shared object, giving null for a kind or name
 * without one.
 */
#include "StartupSeams.h"

namespace tdl {

StartupSeams& StartupSeams::Instance() {
    static StartupSeams seams;
    return seams;
}

const StartupSeams::WizardCreator* StartupSeams::Wizard(WizardKind kind) const {
    auto it = wizards_.find(kind);
    // The pointer goes into the map's entry, so Clear leaves it dangling.
    return it == wizards_.end() ? nullptr : &it->second;
}

const StartupSeams::LinkCreator* StartupSeams::Link(const std::string& name) const {
    auto it = links_.find(name);
    return it == links_.end() ? nullptr : &it->second;
}

void StartupSeams::Clear() {
    wizards_.clear();
    links_.clear();
    selfTests_ = nullptr;
}

} // namespace tdl
