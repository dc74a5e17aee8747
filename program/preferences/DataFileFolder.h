#pragma once
// The folder that the data-file dialogs (Open, Save As) of the advanced view
// and of the wizards offer: the folder of the last file the operator opened
// or saved through one of them, kept with the preferences ("LastFolder") so
// that the next run offers it too; else the operator's home folder. Never the
// program's own folder, which an installed program may not write. GUI thread
// only.
#include <string>

namespace tdl {

class DataFileFolder {
public:
    // The remembered folder while it still exists, else the home folder.
    static std::string Offered();
    // The operator chose this file in an Open or Save As dialog: its folder
    // is offered from now on. A folder that cannot be kept is written to
    // the error log; the dialogs then offer the home folder next time.
    static void Remember(const std::string& path);
};

} // namespace tdl
