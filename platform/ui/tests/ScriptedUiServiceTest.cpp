// The scripted service in the test's own process: answer matching, file
// paths, the transcript format, action planning and the busy guard.
#include "ui/BusyCursor.h"
#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"
#include "ui/UiTranscript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using plat::MsgAnswer;
using plat::MsgButtons;
using plat::ScriptedUiService;

namespace {

// Runs the scripted service without a window or an event loop: Make gives it a list of script
// lines, and each prompt takes its answer from the next one. Tests look at three things: the value
// returned, the transcript read back by Lines, and the codes in exitCodes_. A script fault would
// end a real run, so Make puts in an exit handler that only notes the code and lets the test go
// on. The tests without the fixture check the transcript's escaping, the splitting of a script
// into lines, and the busy guard.
class ScriptedUiServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() / ("ui_transcript_" + std::to_string(::getpid()) + ".txt");
        fs::remove(path_);
    }
    void TearDown() override { fs::remove(path_); }

    // Each element stands for one script line, already split. The transcript path is the same for
    // all services of a test, so a test that makes several looks at the last line only.
    std::shared_ptr<ScriptedUiService> Make(std::vector<std::string> lines) {
        auto service = std::make_shared<ScriptedUiService>(std::move(lines),
                                                           std::make_shared<plat::UiTranscript>(path_.string()));
        // Holds a pointer to the fixture, so the service must not report a failure after the test
        // object is gone.
        service->SetExitHandler([this](int code) { exitCodes_.push_back(code); });
        return service;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(path_);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    fs::path path_;
    std::vector<int> exitCodes_;
};

// A transcript line has four fields between tabs, so a tab or line break inside a text has to be
// escaped or it would start a new field or line. The backslash is doubled too; otherwise the "\\x"
// of a path could not be told from an escape when read back.
TEST(UiTranscriptTest, EscapesSoThatEveryEventIsOneLineAndParsesBack) {
    const std::string text = "Usage: \r\n-demo\trun\\c:\\x";
    EXPECT_EQ("Usage: \\r\\n-demo\\trun\\\\c:\\\\x", plat::UiTranscript::Escape(text));
    auto fields = plat::UiTranscript::ParseLine("msgbox\tTindrel v2.5.0\t" + plat::UiTranscript::Escape(text) + "\tOK\n");
    EXPECT_EQ((std::array<std::string, 4>{"msgbox", "Tindrel v2.5.0", text, "OK"}), fields);
    // Fields missing at the end come back empty, so a reader can use all four without checking how
    // many there were.
    EXPECT_EQ((std::array<std::string, 4>{"status", "", "", ""}), plat::UiTranscript::ParseLine("status"));
}

TEST(ScriptLinesTest, LinesEndAtLineFeedsWithTheirCarriageReturnDropped) {
    using Lines = std::vector<std::string>;
    // An empty text has no lines, but a lone line feed makes one empty line, which matters because
    // an empty line is an answer: it cancels a file dialog. A carriage return goes only at the end
    // of a line, also on a last line without a line feed, and stays when inside one. The NUL case
    // gives its length, 9 with the line feed and 8 without, because a plain literal would stop at
    // the NUL.
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"\n", {""}},
        {"OK", {"OK"}},
        {"OK\r\n@wait 10\r\n", {"OK", "@wait 10"}},
        {"a\n\nb", {"a", "", "b"}},
        {"last\r", {"last"}},
        {"in\rside\n", {"in\rside"}},
        {std::string("nul\0byte\n", 9), {std::string("nul\0byte", 8)}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(ScriptedUiService::SplitLines(text), lines) << plat::UiTranscript::Escape(text);
}

TEST_F(ScriptedUiServiceTest, MessageBoxTakesButtonsOfItsSetOnly) {
    struct Case {
        MsgButtons buttons;
        std::string line;
        bool valid;
        MsgAnswer answer;
    };
    // Button names match in any case and with spaces around them. "<dismiss>" may have spaces
    // around it too, but its letters must match exactly, so "<Dismiss>" is no answer. A button
    // that exists but is not on this box, such as Cancel on Yes/No, fails just as an unknown word
    // does.
    const std::vector<Case> cases = {
        {MsgButtons::OK, "OK", true, MsgAnswer::OK},
        {MsgButtons::OK, "ok", true, MsgAnswer::OK},
        {MsgButtons::OKCancel, " Cancel ", true, MsgAnswer::Cancel},
        {MsgButtons::YesNo, "YES", true, MsgAnswer::Yes},
        {MsgButtons::YesNoCancel, "Cancel", true, MsgAnswer::Cancel},
        {MsgButtons::AbortRetryIgnore, "Ignore", true, MsgAnswer::Ignore},
        {MsgButtons::RetryCancel, "Retry", true, MsgAnswer::Retry},
        // Closed without a button, on every set of buttons: never one of them.
        {MsgButtons::YesNo, "<dismiss>", true, MsgAnswer::Dismissed},
        {MsgButtons::YesNoCancel, " <dismiss>", true, MsgAnswer::Dismissed},
        {MsgButtons::OK, "<dismiss>", true, MsgAnswer::Dismissed},
        {MsgButtons::OKCancel, "<dismiss>", true, MsgAnswer::Dismissed},
        {MsgButtons::AbortRetryIgnore, "<dismiss>", true, MsgAnswer::Dismissed},
        {MsgButtons::RetryCancel, "<dismiss>", true, MsgAnswer::Dismissed},
        {MsgButtons::YesNo, "<Dismiss>", false, MsgAnswer::Dismissed},
        {MsgButtons::YesNo, "dismiss", false, MsgAnswer::Dismissed},
        // No answer: the box gives no button either.
        {MsgButtons::YesNo, "Cancel", false, MsgAnswer::Dismissed},
        {MsgButtons::OK, "Yes", false, MsgAnswer::Dismissed},
        {MsgButtons::OK, "", false, MsgAnswer::Dismissed},
        {MsgButtons::RetryCancel, "Help", false, MsgAnswer::Dismissed},  // no help topic: no Help button
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Codes of the case before would otherwise count against this one. The service is new for
        // each case as well, so its single line is always the next.
        exitCodes_.clear();
        auto service = Make({c.line});
        EXPECT_EQ(c.answer, service->Message("Text", c.buttons, "Title"));
        // Both a dismissed box and a failed one return Dismissed; only the 70 tells them apart.
        EXPECT_EQ(c.valid ? std::vector<int>{} : std::vector<int>{70}, exitCodes_);
        if (c.valid) {
            // The transcript gets the button's own spelling, not the script's: the line "YES" is
            // written as "Yes".
            EXPECT_EQ("msgbox\tTitle\tText\t" + std::string(plat::MsgAnswerText(c.answer)), Lines().back());
        }
    }
}

TEST_F(ScriptedUiServiceTest, HelpIsRecordedAndTheBoxWaitsForItsNextLine) {
    // Three lines answer a single box: Help, in either case, does not end it, so the call returns
    // only with Cancel. Two Helps of two lines each and the final choice make the five lines
    // expected below.
    auto service = Make({"help", "Help", "Cancel"});
    plat::MessageBoxRequest request{"No link", MsgButtons::RetryCancel, plat::MsgIcon::Exclamation,
                                    "Communication Failure", plat::HelpTopic{"Tindrel.hlp", 3002}};
    EXPECT_EQ(MsgAnswer::Cancel, service->MessageBox(request));
    EXPECT_EQ((std::vector<std::string>{"msgbox\tCommunication Failure\tNo link\tHelp", "help\tTindrel.hlp\t1\t3002",
                                        "msgbox\tCommunication Failure\tNo link\tHelp", "help\tTindrel.hlp\t1\t3002",
                                        "msgbox\tCommunication Failure\tNo link\tCancel"}),
              Lines());
    EXPECT_TRUE(exitCodes_.empty());
}

TEST_F(ScriptedUiServiceTest, FileDialogsResolveTheNameAsTheDialogWould) {
    // "board" is relative and has no extension, so it is put under /data/init and gets ".xml".
    // "/abs/board.txt" is absolute and has an extension, so it stays as it is. "../up/x" is
    // resolved against the start directory: /data/init/../up/x.xml becomes /data/up/x.xml.
    plat::FileDialogRequest request{"", "/data/init", "", "xml", "XML (*.xml)|*.xml"};
    auto service = Make({"board", "/abs/board.txt", "../up/x", "", "@close Form"});
    EXPECT_EQ("/data/init/board.xml", service->OpenFile(request).value_or("?"));
    EXPECT_EQ("/abs/board.txt", service->SaveFile(request).value_or("?"));
    EXPECT_EQ("/data/up/x.xml", service->SaveFile(request).value_or("?"));
    EXPECT_FALSE(service->OpenFile(request).has_value());  // empty line: cancel
    // Checked between the two empty results: cancelling is a normal answer and must not have ended
    // the run, whereas the action line after it does.
    EXPECT_TRUE(exitCodes_.empty());
    EXPECT_FALSE(service->OpenFile(request).has_value());  // action line: no answer
    EXPECT_EQ(std::vector<int>{70}, exitCodes_);
    EXPECT_EQ("open\t\t/data/init\tNO-ANSWER", Lines().back());
    EXPECT_TRUE(service->NextIsAction());  // the action is left for the driver, not eaten
}

TEST_F(ScriptedUiServiceTest, InputAndPickTakeTheLineAsItIs) {
    // Spaces that a message box would ignore are part of the answer here.
    auto service = Make({"  0x12 ", "b", ""});
    EXPECT_EQ("  0x12 ", service->InputBox("Enter", "Kynet ID", "0x000000"));
    // The result is the item's position counted from 0, so "b" gives 1. The 9 lies outside the
    // list and makes a missing answer fail the comparison.
    EXPECT_EQ(1u, service->PickItem("Browse", "Pick", {"a", "b"}).value_or(9));
    EXPECT_FALSE(service->PickItem("Browse", "Pick", {"a", "b"}).has_value());
    EXPECT_TRUE(exitCodes_.empty());
    // With the script used up the call returns the same empty string that an empty line would
    // give; the exit code and NO-ANSWER mark the difference.
    EXPECT_EQ("", service->InputBox("Enter", "Kynet ID", ""));  // nothing left
    EXPECT_EQ((std::vector<int>{70}), exitCodes_);
    EXPECT_EQ("input\tKynet ID\tEnter\tNO-ANSWER", Lines().back());
}

TEST_F(ScriptedUiServiceTest, ActionsArePlannedThenTakenAndCanBeAdded) {
    auto service = Make({"@probe later", "@probe now", "@wait 25", "Yes"});
    int runs = 0;
    // The handler only decides whether the action can go ahead; the work is in the function it
    // returns, which the caller runs when it chooses. That is why `runs` stays 0 until plan.run()
    // below.
    service->RegisterAction("@probe", [&runs](const std::string& args) {
        if (args == "later")
            return ScriptedUiService::ActionPlan::NotReady("not yet");
        return ScriptedUiService::ActionPlan::Do([&runs] { ++runs; });
    });
    auto plan = service->TakeNextAction();
    EXPECT_EQ(ScriptedUiService::ActionPlan::Status::NotReady, plan.status);
    EXPECT_EQ(1u, service->NextLineNumber());  // left in place for another try
    // Giving up records the reason and the code, and also moves past the line: the next take finds
    // "@probe now".
    service->FailNextAction(plan.reason);
    EXPECT_EQ(std::vector<int>{70}, exitCodes_);
    EXPECT_EQ("action\t@probe\tlater\tFAILED: not yet", Lines().back());

    plan = service->TakeNextAction();
    ASSERT_EQ(ScriptedUiService::ActionPlan::Status::Run, plan.status);
    plan.run();
    EXPECT_EQ(1, runs);
    plan = service->TakeNextAction();
    // @wait does not sleep; it hands the length to whoever drives the script, so the event loop
    // can go on meanwhile.
    EXPECT_EQ(25, plan.pauseMs);
    // The line left is "Yes", an answer, which has to stay for a prompt.
    EXPECT_FALSE(service->NextIsAction());
    EXPECT_EQ((std::vector<std::string>{"action\t@probe\tlater\tFAILED: not yet", "action\t@probe\tnow\t",
                                        "action\t@wait\t25\t"}),
              Lines());
}

TEST(BusyCursorTest, RestoresOnEveryWayOutAndOnTheServiceThatShowedIt) {
    // No transcript is needed here, so null is passed and only the depth is looked at.
    auto first = std::make_shared<ScriptedUiService>(std::vector<std::string>{}, nullptr);
    auto previous = plat::SetUiService(first);
    try {
        plat::BusyCursor outer;
        {
            plat::BusyCursor inner;
            EXPECT_EQ(2, first->BusyDepth());
        }
        EXPECT_EQ(1, first->BusyDepth());
        // The service is exchanged while `outer` is still alive. The exception then unwinds
        // `outer`, which has to lower the count of the service it raised, so `first` must end at 0
        // although it is no longer installed.
        plat::SetUiService(std::make_shared<ScriptedUiService>(std::vector<std::string>{}, nullptr));
        throw std::runtime_error("board did not answer");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(0, first->BusyDepth());
    plat::BusyCursor early;
    early.Restore();
    // Read while `early` is still in scope, so the 0 comes from Restore and not from the
    // destructor.
    EXPECT_EQ(0, plat::Ui().BusyDepth());
    plat::SetUiService(previous);
}

} // namespace
