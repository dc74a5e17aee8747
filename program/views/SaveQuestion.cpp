#include "views/SaveQuestion.h"

#include "ui/Ui.h"

namespace tdl {

std::string SaveQuestion::Text(const std::string& path, const std::string& ending) {
    const std::string file = path.empty() ? "the settings to a new" : path;
    return "Save " + file + " file before closing" + ending;
}

bool SaveQuestion::MayDiscard(bool modified, const std::string& question, plat::MsgButtons buttons,
                              const std::function<bool()>& save) {
    if (!modified) return true;
    switch (plat::Ui().Message(question, buttons)) {
    case plat::MsgAnswer::Yes:
        return save();
    case plat::MsgAnswer::No:
        return true;
    default:
        // Cancel, or the question closed without a button (Esc, its close
        // box): nothing was chosen, so nothing goes.
        return false;
    }
}

} // namespace tdl
