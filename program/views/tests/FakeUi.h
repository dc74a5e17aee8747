/*
 * Stands in for the real UI in tests with no operator. Message boxes, input boxes and file dialogs
 * all draw on the one answers queue, so a test fills it in the order the program will ask. These
 * calls log their prompt first and then take the next answer. Status texts and busy spans are
 * recorded apart from the prompts. FakeUiScope installs the fake for its lifetime and then puts
 * back the service that was there before.
 */
#pragma once
// A UI service for in-process tests: answers prompts from a queue and keeps
// every prompt it was given.
#include "ui/Ui.h"
#include "ui/UiService.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tdl::test {

class FakeUi : public plat::UiService {
public:
    std::deque<std::string> answers;  // button texts, input texts, paths ("" cancels)
    std::vector<std::string> prompts; // "kind|title|text"
    std::vector<std::string> statuses;

    plat::MsgAnswer MessageBox(const plat::MessageBoxRequest& r) override {
        prompts.push_back("msgbox|" + r.title + "|" + r.text);
        const std::string a = Next();
        for (plat::MsgAnswer answer : plat::MsgAnswersOf(r.buttons))
            if (a == plat::MsgAnswerText(answer)) return answer;
        // An answer that matches no offered button is used up all the same, and the first button
        // of the set is returned.
        return plat::MsgAnswersOf(r.buttons).front();
    }
    std::string InputBox(const std::string& prompt, const std::string& title, const std::string&) override {
        prompts.push_back("input|" + title + "|" + prompt);
        return Next();
    }
    std::optional<std::string> OpenFile(const plat::FileDialogRequest&) override { return Path("open"); }
    std::optional<std::string> SaveFile(const plat::FileDialogRequest&) override { return Path("save"); }
    // Logs no prompt and takes no answer, so the queue stays in step for the calls that follow.
    std::optional<std::size_t> PickItem(const std::string&, const std::string&, const std::vector<std::string>&) override {
        return std::nullopt;
    }
    void Help(const std::string&, plat::HelpCommand, int32_t) override {}
    void ReportStatus(const std::string&, const std::string& text) override { statuses.push_back(text); }
    void BeginBusy() override {
        ++busy;
        ++busyShown;
    }
    void EndBusy() override { --busy; }
    int BusyDepth() const override { return busy; }

    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        // The search for the second bar starts at 7, just past the kind and its bar. In
        // msgbox|Save|Disk full it finds 11, so the text from 12 on is kept.
        for (const auto& p : prompts)
            if (p.rfind("msgbox|", 0) == 0) out.push_back(p.substr(p.find('|', 7) + 1));
        return out;
    }
    int busy = 0;
    int busyShown = 0;  // busy spans begun

private:
    std::string Next() {
        // A drained queue gives the empty answer, which the file dialogs report as a cancel.
        if (answers.empty()) return "";
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> Path(const char* kind) {
        prompts.push_back(std::string(kind) + "||");
        std::string a = Next();
        if (a.empty()) return std::nullopt;
        return a;
    }
};

// Installs a fake UI for the scope.
class FakeUiScope {
public:
    FakeUiScope() : ui(std::make_shared<FakeUi>()) { previous_ = plat::SetUiService(ui); }
    // Scopes must end in the reverse order of their start, or an older service would replace a
    // newer one.
    ~FakeUiScope() { plat::SetUiService(previous_); }
    std::shared_ptr<FakeUi> ui;

private:
    std::shared_ptr<plat::UiService> previous_;
};

} // namespace tdl::test
