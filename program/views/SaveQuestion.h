#pragma once
// The question a view asks before the operator's unsaved values could go
// (the window closes, the program ends, a data file or another product
// replaces them): "Save " + the current data file's path + " file before
// closing". With no data file current the path would leave two blanks where
// the name goes; the question then asks about saving the settings to a new
// file (answering Yes asks for its name).
#include "ui/UiService.h"

#include <functional>
#include <string>

namespace tdl {

class SaveQuestion {
public:
    // path: the current data file, empty when there is none; ending: what
    // the view puts after the question ("?" in the Wirelyn wizard).
    static std::string Text(const std::string& path, const std::string& ending = {});

    // Whether the values may go: every view decides it here, for every way
    // out. Nothing modified: they may. Otherwise the question is asked with
    // the view's buttons: Yes runs save, and the values may go only once it
    // reports them saved (a Save As the operator cancelled, or a save that
    // failed, keeps them, whatever buttons the question has); No lets them
    // go; Cancel keeps them, and so does a question closed without a button
    // (Esc, its close box, the window manager's close), in every view: only
    // the operator's No lets unsaved values go.
    static bool MayDiscard(bool modified, const std::string& question, plat::MsgButtons buttons,
                           const std::function<bool()>& save);
};

} // namespace tdl
