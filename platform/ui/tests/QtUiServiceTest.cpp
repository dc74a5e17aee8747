// The operator's service, with its dialogs answered by the test from inside
// their own event loops.
#include "ui/BusyCursor.h"
#include "ui/Ui.h"
#include "ui/qt/QtUiService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Drives QtUiService through real Qt dialogs with nobody at the screen. A test that needs an
// answer arms WhenModal first and then makes the service call, which blocks in the dialog's own
// event loop. The timer fires inside that loop and hands the shown dialog to the callback, which
// clicks, types or closes. The call then returns, and the test compares its result and, in some
// tests, the transcript at path_. Arming has to come before the call, because nothing after it
// runs until the dialog has ended.
class QtUiServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A platform chosen in the environment wins, so the dialogs can also be watched on a
        // display. The variable has to be set before QApplication is built, which reads it while
        // starting.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are static like the application itself.
        static int argc = 1;
        static char name[] = "qt_ui_service_test";
        static char* argv[] = {name, nullptr};
        // Never destroyed: a static application would go at exit after the
        // input devices the key events made, and their teardown needs it.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
    void SetUp() override {
        // The process id keeps two runs at the same time out of each other's transcript. The
        // removal below makes the line counts start from nothing even if an earlier process with
        // the same id left a file.
        path_ = fs::temp_directory_path() / ("qt_ui_transcript_" + std::to_string(::getpid()) + ".txt");
        fs::remove(path_);
        service_ = std::make_shared<plat::QtUiService>(std::make_shared<plat::UiTranscript>(path_.string()));
    }
    void TearDown() override { fs::remove(path_); }

    // Runs `answer` on the next modal dialog once it is shown.
    static void WhenModal(std::function<void(QWidget*)> answer) {
        // On the heap because WhenModal returns before the dialog exists; the timer has no parent
        // and deletes itself after its one answer.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, answer] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                // Stopped before the answer runs, since an answer may keep the event loop going
                // and a later tick would then answer a second time. deleteLater, not delete,
                // because this code runs inside the timer's own signal.
                timer->stop();
                timer->deleteLater();
                answer(modal);
            }
        });
        timer->start(5);
    }
    // Reads the file anew at each call, so a test can compare the transcript before and after a
    // prompt. A file that does not exist gives an empty list.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(path_);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    fs::path path_;
    std::shared_ptr<plat::QtUiService> service_;
};

TEST_F(QtUiServiceTest, HelpButtonLeavesTheBoxOpen) {
    bool openAfterHelp = false;
    WhenModal([&openAfterHelp](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(nullptr, box);
        box->button(QMessageBox::Help)->click();
        // Looks 10 ms later, from the box's event loop, so that a box closing as a result of the
        // Help click has had time to do so. Retry then ends the blocking call; without it the test
        // would hang. With the box as context, the shot is dropped if the box is destroyed first.
        QTimer::singleShot(10, box, [box, &openAfterHelp] {
            openAfterHelp = box->isVisible();
            box->button(QMessageBox::Retry)->click();
        });
    });
    plat::MessageBoxRequest request{"No link", plat::MsgButtons::RetryCancel, plat::MsgIcon::Exclamation,
                                    "Communication Failure", plat::HelpTopic{"Tindrel.hlp", 3002}};
    EXPECT_EQ(plat::MsgAnswer::Retry, service_->MessageBox(request));
    EXPECT_TRUE(openAfterHelp);
    // One Help click writes two lines, the choice and the topic opened, before the line of the
    // button that ended the box.
    EXPECT_EQ((std::vector<std::string>{"msgbox\tCommunication Failure\tNo link\tHelp", "help\tTindrel.hlp\t1\t3002",
                                        "msgbox\tCommunication Failure\tNo link\tRetry"}),
              Lines());
}

// A box closed without a button chose none of its buttons: Esc (as Qt
// delivers it, to the focused button and on to the box) and the close
// event of its window (the close box, the window manager) give Dismissed,
// on a Yes/No box whose Qt escape button would be No, and on the others.
TEST_F(QtUiServiceTest, ABoxClosedWithoutAButtonIsDismissedNeverOneOfItsButtons) {
    const std::vector<std::pair<const char*, std::function<void(QMessageBox*)>>> ways = {
        {"Escape", [](QMessageBox* box) {
             // Starts at the child that has the focus, as a typed key does; Qt passes a key the
             // child ignores on to its parent. A box without a focused child gets the key itself.
             QWidget* target = box->focusWidget() ? box->focusWidget() : box;
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(target, &press);
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(target, &release);
         }},
        {"CloseEvent", [](QMessageBox* box) {
             QCloseEvent close;
             QApplication::sendEvent(box, &close);
         }},
        {"Close", [](QMessageBox* box) { box->close(); }},
    };
    // Five sets of buttons times three ways make fifteen boxes, one after the other in a single
    // transcript.
    for (plat::MsgButtons buttons : {plat::MsgButtons::YesNo, plat::MsgButtons::YesNoCancel, plat::MsgButtons::OK,
                                     plat::MsgButtons::RetryCancel, plat::MsgButtons::AbortRetryIgnore}) {
        for (const auto& [way, dismiss] : ways) {
            SCOPED_TRACE(way + std::string(" on ") + std::to_string(static_cast<int>(buttons)));
            // The transcript grows from round to round, so each round checks that exactly one line
            // was added to what was there before it.
            const std::size_t before = Lines().size();
            bool shown = false;
            bool closed = false;
            // Copied under its own name because C++17 does not let a lambda capture a structured
            // binding directly.
            WhenModal([&, dismiss = dismiss](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(nullptr, box);
                shown = true;
                dismiss(box);
                // Read before the fallback below, so it tells whether the event itself closed the
                // box. A box that had to be ended by done() fails the test instead of hanging it.
                closed = !box->isVisible();
                // A box the event left open would wait for ever: the test ends it.
                if (!closed) box->done(QDialog::Rejected);
            });
            EXPECT_EQ(plat::MsgAnswer::Dismissed, service_->Message("Save the file?", buttons, "Question"));
            EXPECT_TRUE(shown);
            EXPECT_TRUE(closed);
            const std::vector<std::string> lines = Lines();
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_EQ("msgbox\tQuestion\tSave the file?\t<dismiss>", lines.back());
        }
    }
    // The buttons still answer for themselves.
    WhenModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::No)->click(); });
    EXPECT_EQ(plat::MsgAnswer::No, service_->Message("Save the file?", plat::MsgButtons::YesNo));
    WhenModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(plat::MsgAnswer::Yes, service_->Message("Save the file?", plat::MsgButtons::YesNo));
}

// The first box shows that the default is filled in and that the edited text comes back. The
// second is rejected with the default still in it and must give an empty string, not "0x000000".
TEST_F(QtUiServiceTest, InputBoxGivesTheTextOrEmptyOnCancel) {
    WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ("0x000000", dialog->textValue());
        dialog->setTextValue("0x00A1B2");
        dialog->accept();
    });
    EXPECT_EQ("0x00A1B2", service_->InputBox("Enter the KynetID", "Kynet ID", "0x000000"));
    WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ("", service_->InputBox("Enter the KynetID", "Kynet ID", "0x000000"));
}

// The input alternates labels and patterns between bars; Qt wants "label (patterns)" joined by
// ";;". "XML (*.xml)" already names its pattern, so nothing is added to it, while "Data" gets its
// patterns appended, with the semicolon between them turned into a space.
TEST_F(QtUiServiceTest, FilterTextBecomesQtFilters) {
    EXPECT_EQ("XML (*.xml);;All (*.*)", plat::QtUiService::QtFilter("XML (*.xml)|*.xml|All (*.*)|*.*"));
    EXPECT_EQ("Data (*.xml *.dat)", plat::QtUiService::QtFilter("Data|*.xml;*.dat"));
    EXPECT_EQ("", plat::QtUiService::QtFilter(""));
}

TEST_F(QtUiServiceTest, BusyCursorShowsTheWaitCursorAndPutsTheOldOneBack) {
    // BusyCursor takes no service as an argument, so the one under test has to be the installed
    // one.
    auto previous = plat::SetUiService(service_);
    {
        plat::BusyCursor busy;
        ASSERT_NE(nullptr, QApplication::overrideCursor());
        EXPECT_EQ(Qt::WaitCursor, QApplication::overrideCursor()->shape());
    }
    // Qt gives null when no override cursor is set, so this proves the wait cursor was removed and
    // not merely covered by another shape.
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    plat::SetUiService(previous);
}

} // namespace
