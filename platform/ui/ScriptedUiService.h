#pragma once
// The UI service of scripted runs (TINDREL_UI_SCRIPT): it shows no dialog.
// Each prompt takes the next script line as its answer: a button text ("OK",
// "Yes", "No", "Cancel", "Retry", "Help"..., letter case ignored), the text to
// enter, the path to choose (empty line: cancel) or the item to pick (empty
// line: cancel). "<dismiss>" closes a box without a button, as Esc or its
// close box would (MsgAnswer::Dismissed). "Help" on a box with a help topic records the help call and
// leaves the box open, so the next line answers it again.
//
// A line starting with "@" is an action ("@wait 200", "@menu Form/File/Quit"),
// run by a driver from the event loop while no prompt is pending (see
// UiScriptDriver). Later code adds actions with RegisterAction.
//
// A prompt that finds no line left, or an action line, or a line that is no
// answer to it, is written to the transcript with "NO-ANSWER" and the program
// ends with exit code 70; so does an action that cannot be carried out.
//
// The window of a long wait (BeginWait) is not shown: it is recorded as
// "progress" lines (form, what it waits for, the seconds so far when it
// came up; "Cancel" when cancelled), and "@cancel <form>" presses its Cancel.
// While a wait runs, only "@cancel" and "@wait" lines are taken; the others
// wait for it to end.
#include "ui/UiService.h"
#include "ui/UiTranscript.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class ScriptedUiService : public UiService {
public:
    static constexpr int kScriptExitCode = 70;

    // What an action handler found: run it now (with a pause before the next
    // line), not ready yet (its window is not there: the driver tries again
    // for a while), or failed (the run ends with exit code 70).
    struct ActionPlan {
        enum class Status { Run, NotReady, Failed };
        Status status = Status::Run;
        std::function<void()> run;  // may be empty (a pure pause)
        int pauseMs = 0;
        std::string reason;         // NotReady / Failed

        static ActionPlan Do(std::function<void()> run, int pauseMs = 0) {
            return ActionPlan{Status::Run, std::move(run), pauseMs, {}};
        }
        static ActionPlan NotReady(std::string reason) {
            return ActionPlan{Status::NotReady, {}, 0, std::move(reason)};
        }
        static ActionPlan Failed(std::string reason) {
            return ActionPlan{Status::Failed, {}, 0, std::move(reason)};
        }
    };
    // A handler gets the text after the action's name (leading blanks removed).
    // It must only look in its plan-making part and act in `run`, so that an
    // action that is not ready yet can be tried again.
    using ActionHandler = std::function<ActionPlan(const std::string& args)>;

    ScriptedUiService(std::vector<std::string> lines, std::shared_ptr<UiTranscript> transcript);

    // Reads the script (CR before LF dropped); a file that cannot be read ends
    // the program with exit code 70.
    static std::shared_ptr<ScriptedUiService> FromFileOrExit(const std::string& path,
                                                             std::shared_ptr<UiTranscript> transcript);
    // The lines of a script's text: split at each LF, a CR at a line's end
    // dropped; the text after the last LF is a line when it is not empty.
    static std::vector<std::string> SplitLines(std::string_view text);

    MsgAnswer MessageBox(const MessageBoxRequest& request) override;
    std::string InputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override;
    std::optional<std::string> OpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFile(const FileDialogRequest& request) override;
    std::optional<std::size_t> PickItem(const std::string& title, const std::string& prompt,
                                        const std::vector<std::string>& items) override;
    std::string Form(const std::string& kind, const std::string& title, const std::string& text,
                     const std::function<std::string()>& show,
                     const std::function<bool(const std::string&)>& isAnswer = {}) override;
    std::unique_ptr<WaitWindow> BeginWait(const std::string& form,
                                          const std::function<std::unique_ptr<WaitWindow>()>& make) override;
    void Help(const std::string& file, HelpCommand command, int32_t context) override;
    void ReportStatus(const std::string& form, const std::string& text) override;
    void BeginBusy() override { ++busyDepth_; }
    void EndBusy() override {
        if (busyDepth_ > 0)
            --busyDepth_;
    }
    int BusyDepth() const override { return busyDepth_; }

    // Name with its "@" ("@dump"); a later registration replaces an earlier one.
    void RegisterAction(const std::string& name, ActionHandler handler);

    // For the driver.
    bool HasLines() const { return !lines_.empty(); }
    bool NextIsAction() const { return HasLines() && IsAction(lines_.front()); }
    bool PromptActive() const { return promptDepth_ > 0; }
    // A wait is under way (its window may not be up yet).
    bool WaitActive() const { return !waits_.empty(); }
    // The head line is an action that may run while a wait is under way.
    bool NextRunsDuringWait() const;
    std::size_t NextLineNumber() const { return nextLineNumber_; }
    // Plans the action at the head of the script. On Run the line is taken and
    // written to the transcript; NotReady leaves it in place; Failed ends the run.
    ActionPlan TakeNextAction();
    // The head action stayed not ready too long: record it and end the run.
    void FailNextAction(const std::string& reason);
    // The head line is an answer that no prompt took: record it and end the run.
    void FailUnusedAnswer();

    // Tests in the same process replace the exit; when it returns, the prompt
    // that failed answers as if cancelled.
    void SetExitHandler(std::function<void(int)> handler) { exit_ = std::move(handler); }

    static bool IsAction(const std::string& line) { return !line.empty() && line[0] == '@'; }

private:
    // The next line for a prompt, or nothing (recorded as NO-ANSWER, run ended).
    std::optional<std::string> TakeAnswer(const char* kind, const std::string& title,
                                          const std::string& text);
    void Fail(const char* kind, const std::string& title, const std::string& text,
              const std::string& answer, const std::string& reason);
    std::optional<std::string> FileDialog(const char* kind, const FileDialogRequest& request);
    void SplitAction(const std::string& line, std::string& name, std::string& args) const;

    class Wait;
    friend class Wait;

    std::deque<std::string> lines_;
    std::vector<Wait*> waits_;  // open waits, innermost last
    std::size_t nextLineNumber_ = 1;  // 1-based number of lines_.front() in the script
    std::shared_ptr<UiTranscript> transcript_;
    std::map<std::string, ActionHandler> actions_;
    std::function<void(int)> exit_;
    int promptDepth_ = 0;
    int busyDepth_ = 0;
};

} // namespace plat
