/*
 * Answers the program's prompts from a queue of script lines instead of a person. A prompt takes
 * the line at the head, checks it, writes a transcript record and returns the answer, while action
 * lines go through TakeNextAction to handlers looked up by name. Both draw on the same queue, so
 * the script must follow the order in which the program asks. A line that does not fit ends in
 * Fail, which records it, reports it on stderr and calls exit_; the values returned after that
 * matter only when exit_ comes back.
 */
#include "ui/ScriptedUiService.h"

#include "process/ProgramEndHandlers.h"
#include "text/TextCase.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace plat {
namespace {

// Strips blanks and tabs at both ends; a text of nothing else gives an empty string.
std::string Trim(const std::string& s) {
    auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Ends the process at once: a failed script must not run the program's
// close handlers, which could prompt again.
void ExitNow(int code) { ProgramEndHandlers::EndProcess(code); }

// Keeps the prompt count raised while a prompt call runs, so that each early return lowers it
// again. The counter is held by reference and must outlive the scope.
class PromptScope {
public:
    explicit PromptScope(int& depth) : depth_(depth) { ++depth_; }
    ~PromptScope() { --depth_; }
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;

private:
    int& depth_;
};

} // namespace

// A wait's record: shown as "progress" lines, cancelled by "@cancel <form>".
class ScriptedUiService::Wait : public WaitWindow {
public:
    // The service keeps a raw pointer to this object until the destructor removes it, so the
    // service must outlive its waits.
    Wait(ScriptedUiService& service, std::string form) : service_(service), form_(std::move(form)) {
        service_.waits_.push_back(this);
    }
    ~Wait() override { std::erase(service_.waits_, this); }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    void Show(const std::string& what, int seconds) override {
        // Only a changed text is recorded; a call that differs just in its seconds writes nothing,
        // so a countdown does not fill the transcript. The first call is recorded even if its text
        // is empty, since shown_ is still false.
        if (shown_ && what == what_) return;
        shown_ = true;
        what_ = what;
        service_.transcript_->Write("progress", form_, what_, std::to_string(seconds) + " s");
    }
    bool Cancelled() const override { return cancelled_; }

    const std::string& Form() const { return form_; }
    bool Shown() const { return shown_; }
    // Sets a flag and ends nothing by itself: the waiting code has to ask Cancelled and stop.
    void Cancel() {
        cancelled_ = true;
        service_.transcript_->Write("progress", form_, what_, "Cancel");
    }

private:
    ScriptedUiService& service_;
    std::string form_;
    std::string what_;
    bool shown_ = false;
    bool cancelled_ = false;
};

// A null transcript is replaced by a new one, so the other methods can write to transcript_
// without checking it.
ScriptedUiService::ScriptedUiService(std::vector<std::string> lines, std::shared_ptr<UiTranscript> transcript)
    : lines_(lines.begin(), lines.end()),
      transcript_(transcript ? std::move(transcript) : std::make_shared<UiTranscript>("")),
      exit_(ExitNow) {
    RegisterAction("@wait", [](const std::string& args) {
        int ms = -1;
        std::string text = Trim(args);
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
        // from_chars stops at the first character that is no digit, so the test of end refuses
        // "50x". Empty text gives an error code, and "-5" parses but fails the range check.
        if (ec != std::errc() || end != text.data() + text.size() || ms < 0)
            return ActionPlan::Failed("@wait needs a number of milliseconds");
        return ActionPlan::Do({}, ms);
    });
    RegisterAction("@cancel", [this](const std::string& args) {
        const std::string form = Trim(args);
        // Goes from the newest wait back, so when two waits share a form name, the one begun last
        // that is shown and not yet cancelled is chosen.
        for (auto it = waits_.rbegin(); it != waits_.rend(); ++it) {
            Wait* wait = *it;
            if (wait->Form() == form && wait->Shown() && !wait->Cancelled())
                return ActionPlan::Do([this, wait] {
                    // The wait may have ended between the plan and its run.
                    if (std::find(waits_.begin(), waits_.end(), wait) != waits_.end()) wait->Cancel();
                });
        }
        // Not a failure: the line stays in the queue, and the action can be tried again once the
        // window is up.
        return ActionPlan::NotReady("no wait window " + form + " is up");
    });
}

// The unnamed factory is never called, so no window is made; the wait exists only as a record in
// the service.
std::unique_ptr<WaitWindow> ScriptedUiService::BeginWait(const std::string& form,
                                                         const std::function<std::unique_ptr<WaitWindow>()>&) {
    return std::make_unique<Wait>(*this, form);
}

// Looks at the head line without taking it. Answers and other actions give false and stay queued.
bool ScriptedUiService::NextRunsDuringWait() const {
    if (!NextIsAction()) return false;
    std::string name, args;
    SplitAction(lines_.front(), name, args);
    return name == "@cancel" || name == "@wait";
}

std::shared_ptr<ScriptedUiService> ScriptedUiService::FromFileOrExit(const std::string& path,
                                                                     std::shared_ptr<UiTranscript> transcript) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Cannot read the UI script %s\n", path.c_str());
        if (transcript)
            transcript->Write("script", "", path, "NO-ANSWER");
        // There is no service object yet whose exit_ could be called, so this path ends the
        // process directly.
        ExitNow(kScriptExitCode);
    }
    // The extra parentheses around the first argument keep the line from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_shared<ScriptedUiService>(SplitLines(text), std::move(transcript));
}

// Blank lines are kept, since an empty line is an answer too, and a final newline does not start
// another line. "Yes\r\n\r\nNo\n" gives "Yes", "" and "No".
std::vector<std::string> ScriptedUiService::SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = next;
    }
    return lines;
}

// The record and the message come first because exit_ may not return. For an exit_ that does,
// callers must hand back their own no-answer value after this call.
void ScriptedUiService::Fail(const char* kind, const std::string& title, const std::string& text,
                             const std::string& answer, const std::string& reason) {
    transcript_->Write(kind, title, text, answer);
    std::fprintf(stderr, "UI script: %s\n", reason.c_str());
    exit_(kScriptExitCode);
}

std::optional<std::string> ScriptedUiService::TakeAnswer(const char* kind, const std::string& title,
                                                         const std::string& text) {
    if (lines_.empty()) {
        Fail(kind, title, text, "NO-ANSWER", std::string("no script line left for the ") + kind + " \"" + text + "\"");
        return std::nullopt;
    }
    // An action cannot serve as an answer. It is left at the head, and the line number stays as it
    // was.
    if (IsAction(lines_.front())) {
        Fail(kind, title, text, "NO-ANSWER",
             "line " + std::to_string(nextLineNumber_) + " is the action \"" + lines_.front() +
                 "\" where the " + kind + " \"" + text + "\" needs an answer");
        return std::nullopt;
    }
    std::string answer = std::move(lines_.front());
    lines_.pop_front();
    // Must move with each line taken off the queue, or later messages name the wrong script line.
    ++nextLineNumber_;
    return answer;
}

MsgAnswer ScriptedUiService::MessageBox(const MessageBoxRequest& request) {
    PromptScope scope(promptDepth_);
    const auto allowed = MsgAnswersOf(request.buttons);
    // What a box given no answer gives: it was closed without a button.
    const MsgAnswer cancel = MsgAnswer::Dismissed;
    for (;;) {
        // Noted before TakeAnswer moves the counter on, so that a message about a bad answer names
        // the line it came from.
        std::size_t lineNumber = nextLineNumber_;
        auto line = TakeAnswer("msgbox", request.title, request.text);
        if (!line)
            return cancel;
        std::string word = Trim(*line);
        // Accepted for every box, whatever its buttons, but only in this exact spelling; the
        // button names below match in either case.
        if (word == MsgAnswerText(MsgAnswer::Dismissed)) {
            transcript_->Write("msgbox", request.title, request.text, word);
            return MsgAnswer::Dismissed;
        }
        // Help does not close the box, so the loop takes another line: "Help" followed by "Yes"
        // uses two lines and leaves two msgbox records with the help record between them. On a box
        // without help the word is refused like any unknown button.
        if (request.help && EqualsNoCase(word, "Help")) {
            transcript_->Write("msgbox", request.title, request.text, "Help");
            Help(request.help->file, HelpCommand::Context, request.help->context);
            continue;
        }
        for (MsgAnswer answer : allowed) {
            if (EqualsNoCase(word, MsgAnswerText(answer))) {
                transcript_->Write("msgbox", request.title, request.text, MsgAnswerText(answer));
                // Trying again counts as a new command of the operator, just as the outermost busy
                // pointer does.
                if (answer == MsgAnswer::Retry) NewCommand();
                return answer;
            }
        }
        std::string buttons;
        for (MsgAnswer answer : allowed)
            buttons += std::string(buttons.empty() ? "" : ", ") + MsgAnswerText(answer);
        if (request.help)
            buttons += ", Help";
        buttons += std::string(", ") + MsgAnswerText(MsgAnswer::Dismissed);
        Fail("msgbox", request.title, request.text, "NO-ANSWER",
             "line " + std::to_string(lineNumber) + " \"" + *line + "\" is no button of the box \"" +
                 request.text + "\" (" + buttons + ")");
        return cancel;
    }
}

// The unnamed callback is never called. The line is used as it stands, without trimming or case
// folding, so "retry" does not count as "Retry". With no isAnswer given, any line that is not an
// action is accepted.
std::string ScriptedUiService::Form(const std::string& kind, const std::string& title, const std::string& text,
                                    const std::function<std::string()>&,
                                    const std::function<bool(const std::string&)>& isAnswer) {
    PromptScope scope(promptDepth_);
    std::size_t lineNumber = nextLineNumber_;
    auto line = TakeAnswer(kind.c_str(), title, text);
    if (!line)
        return "Cancel";
    if (isAnswer && !isAnswer(*line)) {
        Fail(kind.c_str(), title, text, "NO-ANSWER",
             "line " + std::to_string(lineNumber) + " \"" + *line + "\" is no answer of the " + kind + " window");
        return "Cancel";
    }
    transcript_->Write(kind, title, text, *line);
    if (*line == "Retry") NewCommand();
    return *line;
}

std::string ScriptedUiService::InputBox(const std::string& prompt, const std::string& title,
                                        const std::string&) {
    PromptScope scope(promptDepth_);
    auto line = TakeAnswer("input", title, prompt);
    if (!line)
        return {};
    // The line is kept as typed, outer blanks included, and an empty one is a proper answer.
    transcript_->Write("input", title, prompt, *line);
    return *line;
}

std::optional<std::string> ScriptedUiService::FileDialog(const char* kind, const FileDialogRequest& request) {
    PromptScope scope(promptDepth_);
    auto line = TakeAnswer(kind, request.title, request.initialFolder);
    // An empty line stands for cancelling the dialog and is recorded here; when line holds
    // nothing, Fail has already written the record.
    if (!line || line->empty()) {
        if (line)
            transcript_->Write(kind, request.title, request.initialFolder, "");
        return std::nullopt;
    }
    // As the dialog does: a name is taken in the dialog's folder, and a name
    // without extension gets the default one.
    std::filesystem::path path(*line);
    if (path.is_relative() && !request.initialFolder.empty())
        path = std::filesystem::path(request.initialFolder) / path;
    // The default extension comes without its dot. The file name check keeps a path that ends in a
    // slash from gaining a file called ".xml".
    if (!path.has_extension() && !request.defaultExtension.empty() && path.has_filename())
        path += "." + request.defaultExtension;
    // With folder "/data" and default extension "xml", the line "../a" has become "/data/../a.xml"
    // and leaves here as "/a.xml". The ".." is resolved on the text alone, without following links
    // or asking whether the file exists.
    std::string chosen = std::filesystem::absolute(path).lexically_normal().string();
    transcript_->Write(kind, request.title, request.initialFolder, chosen);
    return chosen;
}

std::optional<std::string> ScriptedUiService::OpenFile(const FileDialogRequest& request) {
    return FileDialog("open", request);
}

std::optional<std::string> ScriptedUiService::SaveFile(const FileDialogRequest& request) {
    return FileDialog("save", request);
}

std::optional<std::size_t> ScriptedUiService::PickItem(const std::string& title, const std::string& prompt,
                                                       const std::vector<std::string>& items) {
    PromptScope scope(promptDepth_);
    // The prompt's line, then one line per item.
    std::string list = prompt;
    for (const auto& item : items)
        list += "\n" + item;
    std::size_t lineNumber = nextLineNumber_;
    auto line = TakeAnswer("pick", title, list);
    if (!line)
        return std::nullopt;
    if (line->empty()) {
        transcript_->Write("pick", title, list, "");
        return std::nullopt;
    }
    // The line must equal an item exactly. Of equal items the first is found, and the result
    // counts from 0.
    auto it = std::find(items.begin(), items.end(), *line);
    if (it == items.end()) {
        Fail("pick", title, list, "NO-ANSWER",
             "line " + std::to_string(lineNumber) + " \"" + *line + "\" is not among the items offered");
        return std::nullopt;
    }
    transcript_->Write("pick", title, list, *line);
    return static_cast<std::size_t>(it - items.begin());
}

// Takes no line from the script and opens nothing; the request is only recorded.
void ScriptedUiService::Help(const std::string& file, HelpCommand command, int32_t context) {
    transcript_->Write("help", file, std::to_string(static_cast<int32_t>(command)), std::to_string(context));
}

void ScriptedUiService::ReportStatus(const std::string& form, const std::string& text) {
    transcript_->Write("status", form, text, "");
}

void ScriptedUiService::RegisterAction(const std::string& name, ActionHandler handler) {
    // A name registered again replaces the earlier handler, the built-in "@wait" and "@cancel"
    // included.
    actions_[name] = std::move(handler);
}

// Blanks before the arguments are dropped but those after them stay: "@cancel  Main " gives
// "@cancel" and "Main ", so a handler that minds them has to trim.
void ScriptedUiService::SplitAction(const std::string& line, std::string& name, std::string& args) const {
    auto blank = line.find_first_of(" \t");
    name = line.substr(0, blank);
    args = blank == std::string::npos ? std::string() : line.substr(blank);
    auto first = args.find_first_not_of(" \t");
    args = first == std::string::npos ? std::string() : args.substr(first);
}

ScriptedUiService::ActionPlan ScriptedUiService::TakeNextAction() {
    if (!NextIsAction())
        return ActionPlan::Failed("no action at the head of the script");
    const std::string line = lines_.front();
    std::string name, args;
    SplitAction(line, name, args);
    auto it = actions_.find(name);
    // The handler only plans; the work travels in the returned plan for the caller to run. As a
    // NotReady action is planned again on a later call, a handler must not do its work while
    // planning.
    ActionPlan plan = it == actions_.end() ? ActionPlan::Failed("unknown action " + name) : it->second(args);
    switch (plan.status) {
    case ActionPlan::Status::Run:
        lines_.pop_front();
        ++nextLineNumber_;
        transcript_->Write("action", name, args, "");
        break;
    case ActionPlan::Status::NotReady:
        break;
    case ActionPlan::Status::Failed:
        FailNextAction(plan.reason);
        break;
    }
    return plan;
}

void ScriptedUiService::FailNextAction(const std::string& reason) {
    if (!NextIsAction())
        return;
    std::string name, args;
    SplitAction(lines_.front(), name, args);
    std::size_t lineNumber = nextLineNumber_;
    // Taken off before Fail, so that with an exit_ that returns the same action is not met again.
    lines_.pop_front();
    ++nextLineNumber_;
    Fail("action", name, args, "FAILED: " + reason, "line " + std::to_string(lineNumber) + ": " + reason);
}

// The reverse of TakeAnswer's complaint: an answer is at the head with no prompt to use it. An
// empty queue or an action passes. Whether a prompt could still come is for the caller to know,
// since it is not checked here.
void ScriptedUiService::FailUnusedAnswer() {
    if (!HasLines() || NextIsAction())
        return;
    std::string line = lines_.front();
    std::size_t lineNumber = nextLineNumber_;
    lines_.pop_front();
    ++nextLineNumber_;
    Fail("script", "", line, "NO-PROMPT",
         "line " + std::to_string(lineNumber) + " \"" + line + "\" is an answer, but no prompt came for it");
}

} // namespace plat
