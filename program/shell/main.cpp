// Tindrel: the board-configuration program. Starts the UI service, registers
// the shipped classes and runs the start-up window's initialisation and load
// handler; the application object takes over from there.
#include "AdvancedForm.h"
#include "CommandLine.h"
#include "ShippedClasses.h"

#include "model/Globals.h"
#include "selftest/UnitTestRunner.h"
#include "ui/Ui.h"
#include "ui/qt/ProgramEnd.h"
#include "ui/qt/UiSetup.h"
#include "views/script/RegisterViewActions.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // What is left once Qt has taken its own options.
    const std::string commandLine = tdl::CommandLine::JoinArguments(argc, argv);
    QApplication::setApplicationName("Tindrel");
    // A scripted run can also drive the register view's own controls.
    if (auto scripted = plat::InstallUiService()) tdl::RegisterRegisterViewActions(*scripted);
    tdl::SetUnloadAllFormsHook([](tdl::FormHandle keep) {
        plat::UnloadAllForms(const_cast<QWidget*>(static_cast<const QWidget*>(keep)));
    });
    tdl::SetMessageHook([](const std::string& text) { plat::Ui().Message(text); });
    tdl::RegisterShippedClasses();
    tdl::UnitTestRunner::Register();

    auto* form = new tdl::AdvancedForm(commandLine);
    form->Initialize();
    form->Load();
    const int code = app.exec();
    // Windows let go during the last events (a wizard closed by its own
    // close box) go now, before the start-up window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete form;
    return code;
}
