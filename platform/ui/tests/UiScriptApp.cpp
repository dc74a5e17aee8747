// A tiny main window whose menu commands put every kind of prompt, so that
// the scripted UI can be checked from outside, as a separate process. Each
// command reports what it got back as a status text, which the transcript shows.
#include "ui/BusyCursor.h"
#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"
#include "ui/qt/ProgramEnd.h"
#include "ui/qt/UiSetup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QVBoxLayout>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Gives a script something to operate: main installs the UI service, shows Form and enters the
// event loop. A menu command asks through plat::Ui(), blocks until the answer is there, and passes
// the result to Report, so each prompt line in the transcript can be followed by a status line
// proving what the caller received. Wait and OpenNested add the harder situations, a loop that
// serves events itself and modal dialogs inside each other. The object names, menu texts and
// status texts are matched word for word by scripts and expected transcripts, so changing one
// means changing both sides.
void Report(const std::string& form, const std::string& text) { plat::Ui().ReportStatus(form, text); }

// A second top-level window, owned by nobody.
class SecondForm : public QWidget {
public:
    SecondForm() { setObjectName("SecondForm"); }
    // Shows in the transcript that the window was really freed and not just hidden. It reports
    // through the installed service, which therefore has to outlive the window.
    ~SecondForm() override { Report("SecondForm", "deleted"); }

protected:
    void closeEvent(QCloseEvent* event) override {
        Report("SecondForm", "closing");
        QWidget::closeEvent(event);
    }
};

class Form : public QMainWindow {
public:
    Form() {
        // Scripts address the window by this name and its commands by the menu texts without their
        // mnemonics: "&Yes or No" is reached as MainForm/Prompts/Yes or No.
        setObjectName("MainForm");
        setWindowTitle("Script Test");
        setCentralWidget(new QLabel("Scripted UI test window", this));
        QMenu* prompts = menuBar()->addMenu("&Prompts");
        prompts->addAction("&Message", [] {
            plat::Ui().Message("Plain message");
        });
        prompts->addAction("&Yes or No", [] {
            auto a = plat::Ui().Message("Save x.xml file before closing", plat::MsgButtons::YesNo, "Question");
            Report("MainForm", std::string("got ") + plat::MsgAnswerText(a));
        });
        prompts->addAction("Yes, No or &Cancel", [] {
            auto a = plat::Ui().Message("Three ways", plat::MsgButtons::YesNoCancel);
            Report("MainForm", std::string("got ") + plat::MsgAnswerText(a));
        });
        // The double ampersand is a literal one, so the path ends in "Retry & Help". The help
        // topic in the request is what gives this box its Help button; the Yes/No box has none and
        // refuses that answer.
        prompts->addAction("&Retry && Help", [] {
            plat::MessageBoxRequest r{"Unable to establish communication on Demo device", plat::MsgButtons::RetryCancel,
                                      plat::MsgIcon::Exclamation, "Communication Failure",
                                      plat::HelpTopic{"Tindrel.hlp", 3002}};
            auto a = plat::Ui().MessageBox(r);
            Report("MainForm", std::string("got ") + plat::MsgAnswerText(a));
        });
        prompts->addAction("&Input", [] {
            auto t = plat::Ui().InputBox("Enter the KynetID:\t(tab)", "Kynet ID", "0x000000");
            // The brackets make spaces and empty answers visible: the line "0x00A1B2 " is reported
            // as "got [0x00A1B2 ]".
            Report("MainForm", "got [" + t + "]");
        });
        prompts->addAction("&Open", [] {
            // The start directory and default extension complete a bare name, so "sub/data" comes
            // back as /tmp/sub/data.xml.
            auto p = plat::Ui().OpenFile({"", "/tmp", "", "xml", "XML (*.xml)|*.xml|All (*.*)|*.*"});
            Report("MainForm", "got [" + p.value_or("<cancel>") + "]");
        });
        prompts->addAction("&Save", [] {
            auto p = plat::Ui().SaveFile({"Save As", "/tmp", "", "xml", "XML (*.xml)|*.xml"});
            Report("MainForm", "got [" + p.value_or("<cancel>") + "]");
        });
        prompts->addAction("&Pick", [] {
            auto i = plat::Ui().PickItem("Browse", "Pick one", {"Gristan videoCage (0x32C3)", "Gristan cage1 (0x1234)"});
            // Reports the position and not the text: choosing the second item gives "got [1]".
            Report("MainForm", "got [" + (i ? std::to_string(*i) : std::string("<cancel>")) + "]");
        });
        prompts->addAction("&Help Contents", [] { plat::Ui().Help("Tindrel.hlp", plat::HelpCommand::Finder, 0); });
        prompts->addAction("&Busy", [] {
            // The exception leaves the block before the guard's normal end, so the two reports
            // show the depth as 1 inside and 0 after unwinding.
            try {
                plat::BusyCursor busy;
                Report("MainForm", "busy " + std::to_string(plat::Ui().BusyDepth()));
                throw std::runtime_error("failed while busy");
            } catch (const std::exception&) {
            }
            Report("MainForm", "busy " + std::to_string(plat::Ui().BusyDepth()));
        });
        // A wait on an outside system as the program's links wait: the window
        // comes up after 300 ms, events are served meanwhile, Cancel ends it.
        QMenu* waits = menuBar()->addMenu("W&aits");
        waits->addAction("&Short Wait", [] { Wait(std::chrono::milliseconds(1500)); });
        // Long enough for a script to cancel it, yet shorter than the 30 seconds the test allows
        // the process.
        waits->addAction("&Long Wait", [] { Wait(std::chrono::seconds(25)); });
        QMenu* windows = menuBar()->addMenu("&Windows");
        windows->addAction("&Nested Dialog", this, [this] { OpenNested(this, "NestedDialog"); });
        windows->addAction("&End On Close", [this] { endOnClose_ = true; });
        windows->addAction("&Second Window", [] {
            // Has no parent, so closing the main window does not destroy it; the attribute set
            // below is what frees it when it closes.
            auto* second = new SecondForm;
            second->setAttribute(Qt::WA_DeleteOnClose);
            second->show();
        });
        // Exists so that a script can try a command an operator could not see, and be refused.
        QAction* hidden = windows->addAction("Hidden Item");
        hidden->setVisible(false);
        QMenu* file = menuBar()->addMenu("&File");
        file->addAction("&Quit", [this] { plat::EndProgram(0, nullptr); });
    }

    // Occupies the calling menu command until the time is up or the operator cancels, and serves
    // events itself in between. The caller's event loop does not continue until this returns, so
    // script lines meant for after the wait have to be held back.
    static void Wait(std::chrono::milliseconds length) {
        plat::BusyCursor busy;
        auto window = plat::Ui().BeginWait("WaitForm", nullptr);
        const auto start = std::chrono::steady_clock::now();
        for (auto now = start; now - start < length; now = std::chrono::steady_clock::now()) {
            // Shown on each pass from 300 ms on, with the whole seconds gone by: 0 at first, and 1
            // once a 1500 ms wait has passed its first second.
            if (now - start >= std::chrono::milliseconds(300))
                window->Show("Waiting for the test",
                             static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count()));
            // Timers and posted events still run, but user input stays queued, so no other menu
            // command can start inside this one. Socket events are held back in the same way.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
            if (window->Cancelled()) {
                Report("MainForm", "wait cancelled");
                return;
            }
            // Keeps the loop from using a whole processor; a cancel is still noticed about 20 ms
            // later at most, plus the time the events take.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Report("MainForm", "wait ended");
    }

    // A modal dialog with a menu of its own, to reach nested event loops.
    static void OpenNested(QWidget* parent, const QString& name) {
        // Lives on the stack, and exec() below does not return before the dialog has ended, so the
        // menu commands may hold a reference to it.
        QDialog dialog(parent);
        dialog.setObjectName(name);
        auto* layout = new QVBoxLayout(&dialog);
        auto* bar = new QMenuBar(&dialog);
        layout->setMenuBar(bar);
        layout->addWidget(new QLabel(name, &dialog));
        QMenu* actions = bar->addMenu("&Actions");
        // Calls the same function with this dialog as parent, so each level runs one more event
        // loop inside the last and has the same menu again.
        actions->addAction("&Inner Dialog", &dialog, [&dialog] { OpenNested(&dialog, "InnerDialog"); });
        actions->addAction("&Ask", &dialog, [name] {
            auto a = plat::Ui().Message("Inside " + name.toStdString(), plat::MsgButtons::OKCancel);
            Report(name.toStdString(), std::string("got ") + plat::MsgAnswerText(a));
        });
        actions->addAction("&End 42", &dialog, [] { plat::EndProgram(42, nullptr); });
        // Passes itself as the window to keep; the main window stays open as well, being its
        // owner.
        actions->addAction("&Unload Others", &dialog, [&dialog] { plat::UnloadAllForms(&dialog); });
        // A dialog that is closed without being accepted gives 0, hence "closed with 0". When
        // EndProgram ends the process from inside, the report below is never reached.
        const int result = dialog.exec();
        Report(name.toStdString(), "closed with " + std::to_string(result));
    }

protected:
    // Reports before anything else, so the transcript shows who closed the window even when
    // EndProgram follows. Qt marks an event spontaneous when it came from outside the program, and
    // the script's @close counts as such; a close made by EndProgram does not.
    void closeEvent(QCloseEvent* event) override {
        Report("MainForm", std::string("closing, operator ") + (event->spontaneous() ? "yes" : "no") +
                               ", ending " + (plat::IsEndingProgram() ? "yes" : "no"));
        if (endOnClose_)
            plat::EndProgram(5, nullptr);  // while an EndProgram runs, its code stands
        QMainWindow::closeEvent(event);
    }

private:
    // Set by the End On Close command and not cleared again, so it holds for the rest of the run.
    bool endOnClose_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationDisplayName("Script Test");
    plat::UiScriptDriver::Options options;
    // Lets a test shorten the time an answer may lie unused; without the variable the default of
    // the options stays.
    if (const char* ms = std::getenv("UI_TEST_ANSWER_TIMEOUT_MS"))
        options.unusedAnswerTimeoutMs = std::atoi(ms);
    options.notReadyTimeoutMs = 500;
    // Null when no scripted service was installed, and then there is nothing to add an action to.
    // The action is registered before the event loop starts, so it is known when the first script
    // line is taken.
    if (auto scripted = plat::InstallUiService(options)) {
        // Later code adds actions of its own in the same way.
        scripted->RegisterAction("@count", [](const std::string& args) {
            return plat::ScriptedUiService::ActionPlan::Do([args] { Report("MainForm", "count " + args); });
        });
    }
    Form form;
    form.show();
    // Asks before app.exec(), while no event loop runs, so the service has to answer or fail
    // without one.
    if (argc > 1 && std::string(argv[1]) == "--prompt-at-start")
        plat::Ui().Message("Before the event loop");
    return app.exec();
}
