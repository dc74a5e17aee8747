/*
 * Asks the operator through Qt dialogs, turns what was pressed, typed or picked into the program's
 * own answer types, and writes the outcome to the shared transcript. A request blocks in its
 * dialog's event loop and is recorded only after the dialog has closed, so lines from anything
 * opened meanwhile come before it. A wait works differently: BeginWait hands out an object that
 * shares the transcript and does its own writing. The busy cursor is counted in busyDepth_ and
 * relies on paired calls.
 */
#include "ui/qt/QtUiService.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace plat {
namespace {

// Reads the bytes as UTF-8, which is also what toStdString writes on the way back.
QString Q(const std::string& s) { return QString::fromStdString(s); }

QString TitleOrProgram(const std::string& title) {
    return title.empty() ? QApplication::applicationDisplayName() : Q(title);
}

// MessageBox uses this mapping twice, to add the buttons and to find which one was clicked, so two
// answers must not share a button. Dismissed has none and gives NoButton.
QMessageBox::StandardButton ButtonOf(MsgAnswer answer) {
    switch (answer) {
    case MsgAnswer::OK: return QMessageBox::Ok;
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::Abort: return QMessageBox::Abort;
    case MsgAnswer::Retry: return QMessageBox::Retry;
    case MsgAnswer::Ignore: return QMessageBox::Ignore;
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    case MsgAnswer::Dismissed: break;
    }
    return QMessageBox::NoButton;
}

// The return after the switch covers a value outside the enumeration.
QMessageBox::Icon IconOf(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// A message box that tells a close without a button from its buttons. Qt
// answers Esc and the close box with the box's "escape button" (No in a
// Yes/No box), so an operator's Esc would read as a No; here both only
// dismiss the box.
class DismissibleBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool Dismissed() const { return dismissed_; }

protected:
    // Only the platform's cancel key is taken over; other keys go to the base class, so its
    // keyboard handling of the buttons stays as it is.
    void keyPressEvent(QKeyEvent* event) override {
        if (!event->matches(QKeySequence::Cancel)) return QMessageBox::keyPressEvent(event);
        Dismiss();
    }
    // The base handler is not called, because it would enter the escape button as the clicked one,
    // or ignore the close when the box has no such button.
    void closeEvent(QCloseEvent* event) override {
        Dismiss();
        event->accept();
    }

private:
    void Dismiss() {
        dismissed_ = true;
        // Ends exec() without a click on any button.
        QDialog::done(QDialog::Rejected);
    }
    bool dismissed_ = false;
};

// The form's own window, shown at the first Show; its coming up, what it waits
// for and a Cancel go to the transcript as in scripted runs.
class RecordedWaitWindow : public WaitWindow {
public:
    RecordedWaitWindow(std::string form, std::function<std::unique_ptr<WaitWindow>()> make,
                       std::shared_ptr<UiTranscript> transcript)
        : form_(std::move(form)), make_(std::move(make)), transcript_(std::move(transcript)) {}
    // Catches a Cancel pressed after the last Show; window_ still exists while this body runs.
    ~RecordedWaitWindow() override { NoteCancel(); }

    void Show(const std::string& what, int seconds) override {
        // If make_ returns no window, the next Show asks it again; the transcript is written
        // either way.
        if (!window_ && make_) window_ = make_();
        if (window_) window_->Show(what, seconds);
        // Only a new text makes a new line, not a new time: Show("Link", 5) followed by
        // Show("Link", 4) writes just "5 s". The recorded_ flag lets the first call through even
        // when its text is empty and so equals the initial what_.
        if (!recorded_ || what != what_) transcript_->Write("progress", form_, what, std::to_string(seconds) + " s");
        recorded_ = true;
        what_ = what;
        // Comes after what_ is set, so that the Cancel is recorded against the text now showing.
        NoteCancel();
    }
    bool Cancelled() const override { return window_ && window_->Cancelled(); }

private:
    // Writes the Cancel at most once, whether a later Show or the destructor notices it first.
    void NoteCancel() {
        if (cancelRecorded_ || !Cancelled()) return;
        cancelRecorded_ = true;
        transcript_->Write("progress", form_, what_, "Cancel");
    }

    std::string form_;
    std::function<std::unique_ptr<WaitWindow>()> make_;
    std::shared_ptr<UiTranscript> transcript_;
    std::unique_ptr<WaitWindow> window_;
    std::string what_;
    bool recorded_ = false;
    bool cancelRecorded_ = false;
};

} // namespace

// A null pointer is replaced by a transcript object, so the methods can write without checking
// transcript_.
QtUiService::QtUiService(std::shared_ptr<UiTranscript> transcript)
    : transcript_(transcript ? std::move(transcript) : std::make_shared<UiTranscript>("")) {}

// Needs a request with at least one answer, since the first one becomes the default button.
MsgAnswer QtUiService::MessageBox(const MessageBoxRequest& request) {
    const auto answers = MsgAnswersOf(request.buttons);
    DismissibleBox box(IconOf(request.icon), TitleOrProgram(request.title), Q(request.text), QMessageBox::NoButton,
                       QApplication::activeWindow());
    for (MsgAnswer answer : answers)
        box.addButton(ButtonOf(answer));
    box.setDefaultButton(ButtonOf(answers.front()));
    if (request.help) {
        // Help opens the topic and leaves the box open.
        QPushButton* help = box.addButton(QMessageBox::Help);
        // Removes the button box's own handler for the click, which would otherwise close the box.
        // The references captured below stay valid because the button only lives as long as this
        // call.
        QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(help, &QAbstractButton::clicked, &box, [this, &request] {
            transcript_->Write("msgbox", request.title, request.text, "Help");
            // One press thus leaves two lines, this box's "Help" and the one that Help writes
            // itself.
            Help(request.help->file, HelpCommand::Context, request.help->context);
        });
    }
    box.exec();
    MsgAnswer result = MsgAnswer::Dismissed;
    // The clicked button is compared with the button added for each answer; without a match the
    // result stays Dismissed.
    if (!box.Dismissed())
        for (MsgAnswer answer : answers)
            if (box.clickedButton() && box.clickedButton() == box.button(ButtonOf(answer)))
                result = answer;
    transcript_->Write("msgbox", request.title, request.text, MsgAnswerText(result));
    if (result == MsgAnswer::Retry) NewCommand();
    return result;
}

// The form itself runs inside show(), and its answer is recorded and returned as it comes. The
// last parameter has no name because the text is not checked here.
std::string QtUiService::Form(const std::string& kind, const std::string& title, const std::string& text,
                              const std::function<std::string()>& show, const std::function<bool(const std::string&)>&) {
    const std::string answer = show();
    transcript_->Write(kind, title, text, answer);
    if (answer == "Retry") NewCommand();
    return answer;
}

std::unique_ptr<WaitWindow> QtUiService::BeginWait(const std::string& form,
                                                   const std::function<std::unique_ptr<WaitWindow>()>& make) {
    // Nothing appears yet: the object keeps its own copy of make and calls it at the first Show.
    // It also shares ownership of the transcript, so it may outlive this service.
    return std::make_unique<RecordedWaitWindow>(form, make, transcript_);
}

std::string QtUiService::InputBox(const std::string& prompt, const std::string& title,
                                  const std::string& defaultText) {
    bool ok = false;
    QString text = QInputDialog::getText(QApplication::activeWindow(), TitleOrProgram(title), Q(prompt),
                                         QLineEdit::Normal, Q(defaultText), &ok);
    // Cancel gives an empty string, just like OK on an empty field, so the caller cannot tell them
    // apart.
    std::string answer = ok ? text.toStdString() : std::string();
    transcript_->Write("input", title, prompt, answer);
    return answer;
}

std::string QtUiService::QtFilter(const std::string& filter) {
    QStringList parts = Q(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // A name that already ends in its patterns, such as "XML (*.xml)", does not get them
        // twice.
        if (!name.contains('(' + patterns + ')'))
            name += " (" + patterns + ')';
        out << name;
    }
    return out.join(";;").toStdString();
}

// Returns none when the operator cancels, which the transcript shows as an empty answer.
std::optional<std::string> QtUiService::FileDialog(bool save, const FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), Q(request.title), Q(request.initialFolder),
                       Q(QtFilter(request.filter)));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet; opening must not.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(Q(request.defaultExtension));
    if (!request.fileName.empty())
        dialog.selectFile(Q(request.fileName));
    std::optional<std::string> chosen;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        chosen = dialog.selectedFiles().front().toStdString();
    transcript_->Write(save ? "save" : "open", request.title, request.initialFolder, chosen.value_or(""));
    return chosen;
}

std::optional<std::string> QtUiService::OpenFile(const FileDialogRequest& request) {
    return FileDialog(false, request);
}

std::optional<std::string> QtUiService::SaveFile(const FileDialogRequest& request) {
    return FileDialog(true, request);
}

std::optional<std::size_t> QtUiService::PickItem(const std::string& title, const std::string& prompt,
                                                 const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& item : items)
        list << Q(item);
    std::optional<std::size_t> picked;
    // With no items no dialog comes up and none is returned, but the line is still written.
    if (!list.isEmpty()) {
        bool ok = false;
        QString item = QInputDialog::getItem(QApplication::activeWindow(), TitleOrProgram(title), Q(prompt), list,
                                             0, false, &ok);
        // Qt returns the item's text, not its position, so the index is looked up by text. Items
        // with equal text all give the first one's index: the third of "A", "B", "A" comes back as
        // 0.
        if (ok && list.indexOf(item) >= 0)
            picked = static_cast<std::size_t>(list.indexOf(item));
    }
    std::string text = prompt;  // the prompt's line, then one line per item
    for (const auto& item : items)
        text += "\n" + item;
    transcript_->Write("pick", title, text, picked ? items[*picked] : std::string());
    return picked;
}

void QtUiService::Help(const std::string& file, HelpCommand command, int32_t context) {
    // The command is written as its number, so renumbering HelpCommand would change the
    // transcripts.
    transcript_->Write("help", file, std::to_string(static_cast<int32_t>(command)), std::to_string(context));
}

void QtUiService::ReportStatus(const std::string& form, const std::string& text) {
    transcript_->Write("status", form, text, "");
}

void QtUiService::BeginBusy() {
    ++busyDepth_;
    // Override cursors need a QApplication; without one only the depth is counted.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void QtUiService::EndBusy() {
    // An EndBusy too many is ignored, so it cannot take an override cursor that other code has set
    // off Qt's stack. After two BeginBusy calls, one EndBusy leaves the depth at 1 and the wait
    // cursor showing.
    if (busyDepth_ == 0)
        return;
    --busyDepth_;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

} // namespace plat
