#pragma once
// Every prompt the program puts before the operator goes through this one
// interface: message boxes, input boxes, file dialogs, pickers, help calls,
// status texts and the busy pointer. The Qt service shows real dialogs; the
// scripted service (tests, outside checks) answers from a script file.
// Plain C++ so that model and device code can prompt without Qt.
// All members are called on the GUI thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// Button sets of a message box.
enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

enum class MsgIcon { None, Critical, Question, Exclamation, Information };

// How a message box was closed: one of its buttons, or Dismissed when the
// operator closed it without one (Esc, its close box, the window manager's
// close). A dismissed box chose nothing: it is never taken for one of its
// buttons, so a caller that acts on a button does nothing for it.
enum class MsgAnswer { OK, Cancel, Abort, Retry, Ignore, Yes, No, Dismissed };

// Help commands, numbered as the help viewer numbers them.
enum class HelpCommand : int32_t { Context = 1, Contents = 3, Finder = 11 };

// A help topic: the help file and a context number (0: none).
struct HelpTopic {
    std::string file;
    int32_t context = 0;
};

struct MessageBoxRequest {
    std::string text;
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    std::string title;              // empty: the program's title
    std::optional<HelpTopic> help;  // set: the box has a Help button that opens this topic and stays open
};

// The window of a long wait on an outside system (a link whose peer takes its
// time): what the program waits for, the seconds so far and a Cancel button.
// The operator's Cancel is taken between attempts: a request under way runs
// to its end.
class WaitWindow {
public:
    virtual ~WaitWindow() = default;
    // Shows the window, or brings it up to date.
    virtual void Show(const std::string& what, int seconds) = 0;
    virtual bool Cancelled() const = 0;
};

struct FileDialogRequest {
    std::string title;              // empty: the dialog's own title
    std::string initialFolder;
    std::string fileName;           // initial file name
    std::string defaultExtension;   // without the dot, appended to a name without extension
    std::string filter;             // "XML (*.xml)|*.xml|All (*.*)|*.*"
};

class UiService {
public:
    virtual ~UiService() = default;

    virtual MsgAnswer MessageBox(const MessageBoxRequest& request) = 0;

    // The text entered; Cancel gives the empty text.
    virtual std::string InputBox(const std::string& prompt, const std::string& title,
                                 const std::string& defaultText) = 0;

    // The chosen path, or nothing when the operator cancels.
    virtual std::optional<std::string> OpenFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> SaveFile(const FileDialogRequest& request) = 0;

    // Index of the item picked, or nothing when the operator cancels.
    virtual std::optional<std::size_t> PickItem(const std::string& title, const std::string& prompt,
                                                const std::vector<std::string>& items) = 0;

    // Help calls are recorded; there is no help viewer here.
    virtual void Help(const std::string& file, HelpCommand command, int32_t context) = 0;

    // A modal form of a subsystem's own (the serial-settings and
    // no-communication windows). The Qt service runs `show`, the form's own
    // modal loop, which returns the answer as the form's buttons give it; the
    // scripted service shows nothing and takes the next script line, which the
    // form then carries out as if its controls had been used. Either way the
    // prompt (kind, title, text) and its answer go to the transcript. A
    // scripted line that `isAnswer` refuses (a line the form could not carry
    // out) is no answer: NO-ANSWER, as for a message box. A scripted run
    // without an answer gets "Cancel".
    virtual std::string Form(const std::string& kind, const std::string& title, const std::string& text,
                             const std::function<std::string()>& show,
                             const std::function<bool(const std::string&)>& isAnswer = {}) {
        (void)kind, (void)title, (void)text, (void)isAnswer;
        return show();
    }

    // A wait on an outside system begins; it ends when the handle is let go.
    // Nothing is shown until the handle's first Show: the Qt service then
    // shows the window that `make` builds (the form's own); the scripted
    // service shows none, records it ("progress", form, what, seconds) and
    // takes the action "@cancel <form>" as its Cancel. Both record a Cancel.
    virtual std::unique_ptr<WaitWindow> BeginWait(const std::string& form,
                                                  const std::function<std::unique_ptr<WaitWindow>()>& make);

    // The operator cancelled a wait: nothing more is asked of the outside
    // system for the command under way (the span of the busy pointer in which
    // the Cancel came). A new command, or an answer "Retry", starts afresh.
    void StopWaiting() { stoppedCommand_ = command_; }
    bool WaitingStopped() const { return stoppedCommand_ == command_; }
    // A command begins or ends (the busy pointer's outermost span), or the
    // operator answered "Retry": a Cancel given before no longer holds.
    void NewCommand() { ++command_; }
    // Tells commands apart: changes with every NewCommand.
    uint64_t CurrentCommand() const { return command_; }

    // A text that a form shows in its status bar (form = the form's object name).
    virtual void ReportStatus(const std::string& form, const std::string& text) = 0;

    // Busy pointer: nested Begin/End pairs; use BusyCursor rather than these.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    virtual int BusyDepth() const = 0;

    // Convenience for the common boxes.
    MsgAnswer Message(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                      const std::string& title = {}, MsgIcon icon = MsgIcon::None) {
        return MessageBox(MessageBoxRequest{text, buttons, icon, title, std::nullopt});
    }

private:
    uint64_t command_ = 1;
    uint64_t stoppedCommand_ = 0;
};

// Text of an answer as a script names it: "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No",
// and "<dismiss>" for a box closed without a button.
const char* MsgAnswerText(MsgAnswer answer);

// The buttons of a box, in button order (Dismissed is none of them).
std::vector<MsgAnswer> MsgAnswersOf(MsgButtons buttons);

} // namespace plat
