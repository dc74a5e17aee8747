#include "ui/qt/UiSetup.h"

#include "process/ProgramEndHandlers.h"
#include "ui/Ui.h"
#include "ui/UiTranscript.h"
#include "ui/qt/QtUiService.h"
#include "ui/qt/StandardUiActions.h"
#include "ui/qt/UiScriptDriver.h"

#include <QCoreApplication>

#include <cstdlib>

namespace plat {

std::shared_ptr<ScriptedUiService> InstallUiService(UiScriptDriver::Options options) {
    auto transcript = UiTranscript::FromEnvironment();
    const char* script = std::getenv("TINDREL_UI_SCRIPT");
    if (!script || !*script) {
        SetUiService(std::make_shared<QtUiService>(transcript));
        return nullptr;
    }
    auto service = ScriptedUiService::FromFileOrExit(script, transcript);
    // A script that runs out ends the program at once, without its close
    // handlers (they could prompt again), but with the clean-ups every end
    // of the program runs.
    service->SetExitHandler([](int code) { ProgramEndHandlers::EndProcess(code); });
    RegisterStandardUiActions(*service);
    SetUiService(service);
    auto* driver = new UiScriptDriver(service, options, QCoreApplication::instance());
    driver->Start();
    return service;
}

} // namespace plat
