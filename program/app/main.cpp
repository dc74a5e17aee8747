// Tindrel: the board-configuration program. Starts the UI service, registers
// the shipped classes, plugs the wizards, the serial network link and the
// self-tests into start-up, and runs the start-up window's initialisation and
// load handler; the application object takes over from there.
#include "model/Globals.h"
#include "netlink/RegisterSerialKynet.h"
#include "selftest/UnitTestRunner.h"
#include "shell/AdvancedForm.h"
#include "shell/CommandLine.h"
#include "shell/ShippedClasses.h"
#include "ui/Ui.h"
#include "ui/qt/ProgramEnd.h"
#include "ui/qt/UiSetup.h"
#include "views/script/RegisterViewActions.h"
#include "wizards/fendra/RegisterFendraWizard.h"
#include "wizards/pelder/RegisterPelderWizard.h"
#include "wizards/wirelyn/RegisterWirelynWizard.h"

#include <QApplication>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Qt ends the process inside QApplication when its platform finds no display;
// every start of the program but the usage needs a window, so say so and end
// cleanly first.
bool DisplayAvailable(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) return true;  // the operator chose; Qt reports
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    const std::string platform = set("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    if (platform.empty()) return set("DISPLAY") || set("WAYLAND_DISPLAY");
    if (platform.rfind("xcb", 0) == 0) return set("DISPLAY");
    if (platform.rfind("wayland", 0) == 0) return set("WAYLAND_DISPLAY");
    return true;  // offscreen, vnc, eglfs...: no display server needed
}

// The offscreen platform (scripted runs, the headless demo) has no window
// manager, and Qt's base window warns each time a window would ask one for
// something: to be raised, or to take a new minimum or maximum size. There
// these warnings tell the reader nothing and are dropped; every other message
// goes on to Qt's own handler.
QtMessageHandler g_qtMessageHandler = nullptr;

void DropWindowManagerWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    static const QString kWithoutWindowManager[] = {
        QStringLiteral("This plugin does not support raise()"),
        QStringLiteral("This plugin does not support propagateSizeHints()"),
    };
    if (type == QtWarningMsg &&
        std::find(std::begin(kWithoutWindowManager), std::end(kWithoutWindowManager), text) !=
            std::end(kWithoutWindowManager))
        return;
    g_qtMessageHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv) {
    if (!DisplayAvailable(argc, argv)) {
        // The usage is the one start that needs no window: on a server it is
        // printed where it can be read. Every other start keeps the message.
        tdl::CommandLine options;
        options.Parse(tdl::CommandLine::JoinArguments(argc, argv));
        if (!options.HasUnrecognized() && options.Mode() == tdl::StartMode::Help) {
            const std::string usage = tdl::CommandLine::UsageTitle("Tindrel", tdl::AppVersionString()) + "\n\n" +
                                      tdl::CommandLine::UsageText("\n") + "\n";
            return std::fputs(usage.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 4 : 0;
        }
        std::fputs("Tindrel: no display to show its windows on. Set DISPLAY or WAYLAND_DISPLAY, "
                   "or QT_QPA_PLATFORM=offscreen for a scripted run.\n",
                   stderr);
        return 4;
    }
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        g_qtMessageHandler = qInstallMessageHandler(DropWindowManagerWarnings);
    // What is left once Qt has taken its own options.
    const std::string commandLine = tdl::CommandLine::JoinArguments(argc, argv);
    QApplication::setApplicationName("Tindrel");
    plat::EndOnTerminationSignals();
    // A scripted run can also drive the register view's own controls.
    if (auto scripted = plat::InstallUiService()) tdl::RegisterRegisterViewActions(*scripted);
    tdl::SetUnloadAllFormsHook([](tdl::FormHandle keep) {
        plat::UnloadAllForms(const_cast<QWidget*>(static_cast<const QWidget*>(keep)));
    });
    tdl::SetMessageHook([](const std::string& text) { plat::Ui().Message(text); });
    tdl::RegisterShippedClasses();
    tdl::RegisterSerialKynet();
    tdl::RegisterFendraWizard();
    tdl::RegisterPelderWizard();
    tdl::RegisterWirelynWizard();
    tdl::UnitTestRunner::Register();

    auto* form = new tdl::AdvancedForm(commandLine);
    form->Initialize();
    form->Load();
    const int code = app.exec();
    // Windows let go during the last events (a wizard closed by its own
    // close box) go now, before the start-up window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete form;
    plat::EndQtWorkerThreads();
    return code;
}
