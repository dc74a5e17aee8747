#pragma once
// Picks the UI service of this run, once the QApplication exists: the scripted
// service with its action driver when TINDREL_UI_SCRIPT names a file, else the
// Qt service. Both write the transcript named by TINDREL_UI_TRANSCRIPT.
#include "ui/ScriptedUiService.h"
#include "ui/qt/UiScriptDriver.h"

#include <memory>

namespace plat {

// Returns the scripted service when one was installed (so that the program can
// register its own actions), else none.
std::shared_ptr<ScriptedUiService> InstallUiService(UiScriptDriver::Options options = {});

} // namespace plat
