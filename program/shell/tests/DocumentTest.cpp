// The application object against fake views: the comm-link factory, the
// routing of refresh and failure notices, the views it opens, and the start
// paths through the wizard and link seams.
#include "shell/AppState.h"
#include "shell/Document.h"
#include "shell/IAdvancedView.h"
#include "shell/IWizardView.h"
#include "shell/StartupSeams.h"
#include "text/TextCase.h"

#include "model/Globals.h"
#include "model/IConfigController.h"
#include "model/IDevice.h"
#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace tdl {
namespace {

// The folder comes from the build as a macro. Every document in these tests gets it as its program
// folder.
const std::string kProgramFolder = TINDREL_BIN_DIR;

// One log is shared by all the fakes of a test, so the order of calls across views can be checked,
// not only the calls of each view.
struct Calls {
    std::vector<std::string> log;
    void Add(std::string s) { log.push_back(std::move(s)); }
    // Matches a whole entry, never a part: "view.UpdateUI 2" is not found when the log holds
    // "view.UpdateUI 2 Brightness".
    bool Has(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
};

// Writes each notice to the log under the fixed prefix "view." and keeps what Init was given, so a
// test can see which device the document passed on.
class FakeAdvancedView : public IAdvancedView {
public:
    // Only a reference is kept, so the log must outlive the view. The fixture's member does, as it
    // lives until after the test body.
    explicit FakeAdvancedView(Calls& calls) : calls_(calls) {}
    std::string ViewName() const override { return "AdvancedForm"; }
    std::string Caption() const override { return "Tindrel - Advanced"; }
    void Init(std::shared_ptr<IConfigController> c, std::shared_ptr<IDevice> d) override {
        controller = std::move(c);
        device = std::move(d);
        calls_.Add("view.Init");
    }
    // The space before the name is written even when the name is empty, so a refresh of kind 0
    // without a name is logged as "view.UpdateUI 0 " and expected texts need that last space.
    void UpdateUI(int32_t kind, const std::string& name) override {
        calls_.Add("view.UpdateUI " + std::to_string(kind) + " " + name);
    }
    void CommFailure(const std::string& m) override { calls_.Add("view.CommFailure " + m); }
    void SetAsSecondaryView(bool s) override { calls_.Add(std::string("view.Secondary ") + (s ? "1" : "0")); }
    void DisplayStatusMessage(const std::string& t) override { calls_.Add("view.Status " + t); }
    void LockRealTimeUpdate() override { calls_.Add("view.LockRealTime"); }
    void ShowView() override { calls_.Add("view.Show"); }
    void HideView() override { calls_.Add("view.Hide"); }
    IProgress* Progress() override { return nullptr; }

    std::shared_ptr<IConfigController> controller;
    std::shared_ptr<IDevice> device;

private:
    Calls& calls_;
};

// Its log entries start with the name given at construction, so a test can tell the wizard's calls
// from those of the advanced view and choose the prefix for each wizard kind.
class FakeWizard : public IWizardView {
public:
    FakeWizard(Calls& calls, std::string name) : calls_(calls), name_(std::move(name)) {}
    std::string ViewName() const override { return name_; }
    std::string Caption() const override { return caption_; }
    // Not logged itself; the caption shows up in the entry that ShowModeless writes, as in
    // "pelder.Show Pelder Wizard". A caption set after the showing would therefore be missing
    // there.
    void SetCaption(const std::string& c) override { caption_ = c; }
    bool Init(std::shared_ptr<IConfigController>, std::shared_ptr<IDevice> d, Document&,
              const std::string& productClass) override {
        // The brackets make an empty product class visible, as in "pelder.Init Demo device []",
        // and a null device is written as "none" instead of being dereferenced.
        calls_.Add(name_ + ".Init " + (d ? d->DeviceType() : "none") + " [" + productClass + "]");
        return initAnswer;
    }
    void SetCurrentProduct(const std::string& p) override { calls_.Add(name_ + ".SetCurrentProduct " + p); }
    void CommFailure(const std::string& m) override { calls_.Add(name_ + ".CommFailure " + m); }
    void UpdateUI(int32_t kind, const std::string& n) override {
        calls_.Add(name_ + ".UpdateUI " + std::to_string(kind) + " " + n);
    }
    void MarkModified() override { calls_.Add(name_ + ".MarkModified"); }
    void ShowModeless() override { calls_.Add(name_ + ".Show " + caption_); }
    void BringUp() override { calls_.Add(name_ + ".BringUp"); }
    void HideView() override { calls_.Add(name_ + ".Hide"); }
    // The entry is written before the handler runs, so it precedes whatever the handler adds to
    // the log.
    void Unload() override {
        calls_.Add(name_ + ".Unload");
        if (onUnload_) onUnload_();
    }
    void SetOnUnload(std::function<void()> h) override { onUnload_ = std::move(h); }
    // A test sets this to false inside the factory, before the document receives the wizard, to
    // play one that cannot start.
    bool initAnswer = true;

private:
    Calls& calls_;
    std::string name_;
    std::string caption_;
    std::function<void()> onUnload_;
};

// A device of a named type that remembers being disconnected.
class NamedDevice : public IDevice {
public:
    explicit NamedDevice(std::string type) : type_(std::move(type)) {}
    int32_t ProductID() override { return 0; }
    int32_t ProductVendorID() override { return 0; }
    std::string productName() override { return type_; }
    std::string DeviceType() override { return type_; }
    bool IsConnected() override { return connected; }
    std::string DevicePath() override { return {}; }
    std::string FirmwareVersion() override { return {}; }
    void WriteTo(int32_t&, int32_t&, std::vector<uint8_t>&, int16_t, int16_t&) override {}
    std::vector<uint8_t> ReadFrom(int32_t&, int32_t&, int16_t&, int16_t&) override { return {}; }
    // An assignment, not a comparison: it marks the device connected and answers true.
    bool connect(int32_t&, int32_t&) override { return connected = true; }
    bool ConnectToPath(const std::string&) override { return connected = true; }
    void Disconnect() override { connected = false; }
    std::string Browse() override { return {}; }
    bool VerifyCommunications(int32_t, int32_t) override { return true; }
    // Public so that a test can set it by hand and later see whether Disconnect cleared it.
    bool connected = false;

private:
    std::string type_;
};

// Gives each test its own drive folder, empty startup seams and a scripted UI, and collects the
// calls and link changes that the tests compare.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Within one process the tests run in turn and TearDown removes the folder.
        drive_ = fs::temp_directory_path() / ("tdl_doc_" + std::to_string(::getpid()));
        fs::create_directories(drive_);
        ::setenv("CORVANE_DRIVE_C", drive_.c_str(), 1);
        // The seams are one object for the whole process, so a wizard or link registered by one
        // test would otherwise still be there in the next.
        StartupSeams::Instance().Clear();
        UseScript({});
    }
    void TearDown() override {
        // Registered factories may hold references to locals of the test body, which is already
        // over here, so they must be dropped before anything can call them.
        StartupSeams::Instance().Clear();
        fs::remove_all(drive_);
    }
    void UseScript(std::vector<std::string> lines) {
        auto service = std::make_shared<plat::ScriptedUiService>(std::move(lines),
                                                                 std::make_shared<plat::UiTranscript>(""));
        // Throwing instead of ending the process turns an unexpected end of the script into a
        // failure of this one test, with the exit code in its message.
        service->SetExitHandler([](int code) { throw std::runtime_error("script ended: " + std::to_string(code)); });
        plat::SetUiService(service);
    }
    // The view is passed by reference and must outlive the document, so tests declare the view
    // first and locals are destroyed in reverse order.
    std::unique_ptr<Document> Started(const std::string& commandLine, FakeAdvancedView& view) {
        auto doc = std::make_unique<Document>(kProgramFolder, commandLine);
        // Subscribed before Run, so the link chosen during the start is recorded too: changes
        // already holds one entry when this method returns.
        doc->OnCommLinkChanged([this](std::shared_ptr<IDevice> d) { changes.push_back(d); });
        doc->Run(view);
        return doc;
    }

    fs::path drive_;
    Calls calls;
    // Holding the devices keeps replaced ones alive, so a new device cannot get the address of an
    // old one and pass for it in a comparison.
    std::vector<std::shared_ptr<IDevice>> changes;
};

TEST_F(DocumentTest, InteractiveStartShowsTheAdvancedViewWithTheDemoLink) {
    FakeAdvancedView view(calls);
    auto doc = Started("", view);
    EXPECT_TRUE(calls.Has("view.Init"));
    EXPECT_TRUE(calls.Has("view.Show"));
    ASSERT_TRUE(view.device);
    EXPECT_EQ(view.device->DeviceType(), "Demo device");
    // rfind with position 0 tests for a prefix: it can match only at the start, and gives 0 when
    // it does.
    EXPECT_EQ(AppState::Instance().initFileVersionText.rfind("Init file version: ", 0), 0u);
    EXPECT_NE(AppState::Instance().initFileVersionText.find(doc->initFilepath()), std::string::npos);
    EXPECT_FALSE(doc->TargetSaveFileName().empty());
    EXPECT_TRUE(fs::exists(doc->TargetSaveFileName()));
    // Taken before the reset, since the document that knows the name is gone when the file is
    // looked for.
    const std::string copy = doc->TargetSaveFileName();
    doc.reset();
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(DocumentTest, DataFileIsCopiedUnderItsOwnCaseAndOnlyTheCopyDeleted) {
    const fs::path data = drive_ / "Mixed Case Board.XML";
    { std::ofstream(data) << "<TindrelData version=\"2.4.0\"/>"; }
    FakeAdvancedView view(calls);
    // The path has spaces and no quotes and is followed by an option, so the command line must be
    // split at " -demo" and not at the first space.
    auto doc = Started(data.string() + " -demo", view);
    EXPECT_EQ(doc->Options().DataFileName(), data.string());
    const fs::path copy = doc->TargetSaveFileName();
    EXPECT_NE(copy, data);
    std::ifstream in(copy);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "<TindrelData version=\"2.4.0\"/>");
    doc.reset();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(data));
}

TEST_F(DocumentTest, CommLinkFactory) {
    FakeAdvancedView view(calls);
    auto doc = Started("", view);
    // This one is the demo link of the start; the counts below go on from it.
    ASSERT_EQ(changes.size(), 1u);
    const auto demo = doc->Device();

    // "Demo" again: a new demo device replaces the old one, and views hear.
    doc->SelectCommLink("Demo");
    ASSERT_TRUE(doc->Device());
    EXPECT_NE(doc->Device(), demo);
    EXPECT_EQ(doc->Device()->DeviceType(), "Demo device");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.back(), doc->Device());

    doc->SelectCommLink("USB-HID Device");
    ASSERT_TRUE(doc->Device());
    EXPECT_EQ(doc->Device()->DeviceType(), "USB-HID Device");
    EXPECT_EQ(changes.size(), 3u);
    const auto hid = doc->Device();
    doc->SelectCommLink("USB-HID Device"); // already in use: nothing happens
    EXPECT_EQ(doc->Device(), hid);
    EXPECT_EQ(changes.size(), 3u);

    // Links that give no device: the current one is released, nobody is told.
    for (const char* name : {"Ethernet", "TCP_IP", "Carrier pigeon"}) {
        doc->SelectCommLink("Demo");
        // Counted after the switch to Demo, whose own notice would otherwise be taken for one
        // raised by the link under test.
        const size_t before = changes.size();
        doc->SelectCommLink(name);
        EXPECT_EQ(doc->Device(), nullptr) << name;
        EXPECT_EQ(changes.size(), before) << name;
    }
    doc->SelectCommLink("Demo"); // from no device at all
    ASSERT_TRUE(doc->Device());
    EXPECT_EQ(changes.back(), doc->Device());

    // A link that a later subsystem registers.
    auto serial = std::make_shared<NamedDevice>("SerialKynet");
    // The factory holds the pointer by value and hands out the same device on each call, so the
    // test can watch the very device the document uses.
    StartupSeams::Instance().RegisterLink("SerialKynet", [serial] { return serial; });
    doc->SelectCommLink("SerialKynet");
    EXPECT_EQ(doc->Device(), serial);
    // Set by hand so that the check below does not depend on whether the document connected the
    // device: false can then only come from Disconnect.
    serial->connected = true;
    doc->SelectCommLink("Demo");
    EXPECT_FALSE(serial->connected) << "the replaced link is disconnected";
}

TEST_F(DocumentTest, AnUnsubscribedWindowHearsNoMoreLinkChanges) {
    FakeAdvancedView view(calls);
    auto doc = Started("", view);
    int closedWindowCalls = 0;
    int openWindowCalls = 0;
    // Declared ahead of the subscription because the handler captures it by reference, while its
    // value is known only once OnCommLinkChanged has returned.
    int32_t closing = 0;
    // The first subscriber removes itself while the event is raised; the next still hears it.
    closing = doc->OnCommLinkChanged([&](std::shared_ptr<IDevice>) {
        ++closedWindowCalls;
        doc->RemoveCommLinkChanged(closing);
    });
    doc->OnCommLinkChanged([&](std::shared_ptr<IDevice>) { ++openWindowCalls; });
    // The first change reaches both handlers (1 and 1), the second only the one still subscribed
    // (1 and 2).
    doc->SelectCommLink("Demo");
    doc->SelectCommLink("Demo");
    EXPECT_EQ(closedWindowCalls, 1);
    EXPECT_EQ(openWindowCalls, 2);
    doc->RemoveCommLinkChanged(closing);  // twice: nothing happens
    // The count going from 2 to 3 shows that removing a spent id did not take the other subscriber
    // with it.
    doc->SelectCommLink("Demo");
    EXPECT_EQ(openWindowCalls, 3);
}

TEST_F(DocumentTest, DemoOptionTurnsEveryLinkIntoTheDemoDevice) {
    FakeAdvancedView view(calls);
    auto doc = Started("-demo", view);
    const auto demo = doc->Device();
    const size_t before = changes.size();
    doc->SelectCommLink("USB-HID Device");
    ASSERT_TRUE(doc->Device());
    EXPECT_NE(doc->Device(), demo);
    EXPECT_EQ(doc->Device()->DeviceType(), "Demo device");
    // A new demo device is made and announced even though a demo device was already in use, unlike
    // a second choice of the USB link.
    EXPECT_EQ(changes.size(), before + 1);
}

TEST_F(DocumentTest, SerialLinkWithoutItsSubsystemEndsTheProgram) {
    FakeAdvancedView view(calls);
    auto doc = Started("", view);
    // SetUp left the seams empty, so no factory exists for this link. The script must be in place
    // before the child process starts, as it answers the box there.
    UseScript({"OK"});
    // The statement runs in a child process, so the exit ends only that one. The empty pattern
    // accepts any error output; only the exit code is judged.
    EXPECT_EXIT(doc->SelectCommLink("SerialKynet"), ::testing::ExitedWithCode(kExitNotAvailable), "");
}

TEST_F(DocumentTest, ReservedPathAndViewNames) {
    FakeAdvancedView view(calls);
    auto doc = Started("", view);
    const std::string upper = plat::Upper(doc->initFilepath());
    EXPECT_FALSE(doc->TestForApplicationReservedFilepath(doc->initFilepath()));
    // False means the path is reserved. The upper-case path is refused like the original, so case
    // is ignored, while the longer ".bak" path is allowed, so a matching beginning is not enough.
    EXPECT_FALSE(doc->TestForApplicationReservedFilepath(upper));
    EXPECT_TRUE(doc->TestForApplicationReservedFilepath(doc->initFilepath() + ".bak"));

    // The lookup depends on case: "Pelder" has a wizard but "pelder" gives an empty name, although
    // the option -wpelder does open that wizard. An unknown form is named in lower case, as with
    // Vintor.
    const std::pair<const char*, const char*> names[] = {
        {"Pelder", "Pelder Wizard"},       {"Lorvet_Channel1", "Pelder Wizard"}, {"Gristan-Optical", "Pelder Wizard"},
        {"Vintor", "Unknown form for vintor"}, {"Wirelyn", "Pelder Wizard"},  {"Tarn-HD15", "Tarn-HD15"},
        {"Tarnex-HD15", "Tarnex-HD15"},   {"AdvancedForm", "AdvancedForm"},   {"pelder", ""},
    };
    for (const auto& [name, view] : names) EXPECT_EQ(Document::ViewNameFor(name), view) << name;
}

TEST_F(DocumentTest, NoticesReachTheOtherViews) {
    FakeWizard* wizard = nullptr;
    StartupSeams::Instance().RegisterWizard(WizardKind::Pelder, [&] {
        auto w = std::make_unique<FakeWizard>(calls, "pelder");
        // Taken before ownership goes to the document. The pointer only observes, and is good for
        // as long as the document keeps the wizard.
        wizard = w.get();
        return w;
    });
    FakeAdvancedView view(calls);
    auto doc = Started("-demo -wpelder", view);
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(calls.Has("pelder.Init Demo device []"));
    EXPECT_TRUE(calls.Has("pelder.SetCurrentProduct Pelder"));
    EXPECT_TRUE(calls.Has("pelder.Show Pelder Wizard"));
    EXPECT_FALSE(calls.Has("view.Show"));
    EXPECT_TRUE(doc->IsWizardOpen());
    // A free function, not asked of the document: the start with a Pelder wizard sets this
    // minimum, while the Tarn-HD15 start below gives 2.4.10.
    EXPECT_EQ(MinimumDataFileVersion(), "2.0.0");

    calls.log.clear();
    // The first argument is the view that made the change, and it gets no refresh itself: a change
    // from the wizard reaches the advanced view only, and the other way round. A failure notice
    // has no sender and reaches both.
    doc->UpdateAllViews(*wizard, 2, "Brightness");
    doc->UpdateAllViews(view, 1, "DE_TOP");
    doc->NotifyCommFailure("gone");
    EXPECT_EQ(calls.log, (std::vector<std::string>{"view.UpdateUI 2 Brightness", "pelder.UpdateUI 1 DE_TOP",
                                                   "view.CommFailure gone", "pelder.CommFailure gone"}));

    calls.log.clear();
    EXPECT_TRUE(doc->OpenView("AdvancedForm", *wizard));
    // The whole log is compared, so the order counts: the view is locked and made secondary before
    // it is shown, and refreshed last.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"view.LockRealTime", "view.Secondary 1", "view.Status ",
                                                   "view.Show", "view.UpdateUI 0 "}));
    calls.log.clear();
    EXPECT_TRUE(doc->OpenView("Pelder", view));
    // A wizard that is already open is only brought up; a second Init or Show would appear in this
    // list and fail the test.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"pelder.BringUp"}));
    calls.log.clear();
    doc->CloseView("AdvancedForm", *wizard);
    // Closing takes the name that ViewNameFor gives, not the product name that OpenView took
    // above. Both views are only hidden, as no Unload is logged.
    doc->CloseView("Pelder Wizard", view);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"view.Hide", "pelder.Hide"}));
}

TEST_F(DocumentTest, WirelynRowsUseTheSerialLinkAndTheirProductClass) {
    StartupSeams::Instance().RegisterWizard(WizardKind::Wirelyn,
                                            [&] { return std::make_unique<FakeWizard>(calls, "wirelyn"); });
    auto serial = std::make_shared<NamedDevice>("SerialKynet");
    // Registered before the start, because the document asks for the link while it runs. There is
    // no -demo here, which would put the demo device in its place.
    StartupSeams::Instance().RegisterLink("SerialKynet", [serial] { return serial; });
    FakeAdvancedView view(calls);
    auto doc = Started("-wtarn_hd15", view);
    // The option was typed in lower case, yet the wizard gets the product class in its own
    // spelling, with an underscore, while the caption has a hyphen.
    EXPECT_TRUE(calls.Has("wirelyn.Init SerialKynet [Tarn_HD15]")) << ::testing::PrintToString(calls.log);
    EXPECT_TRUE(calls.Has("wirelyn.Show Tarn-HD15 Wizard"));
    EXPECT_EQ(MinimumDataFileVersion(), "2.4.10");
}

TEST_F(DocumentTest, LorvetChannelOptionsOpenTheLorvetRowOnThatChannel) {
    // The third row shows that the option's case does not matter and the product keeps its own
    // spelling; the last shows that Lorvet without a channel means channel 1.
    const std::pair<const char*, const char*> cases[] = {{"-demo -wLorvet_Channel1", "Lorvet_Channel1"},
                                                         {"-demo -wLorvet_Channel3", "Lorvet_Channel3"},
                                                         {"-demo -wlorvet_channel2", "Lorvet_Channel2"},
                                                         {"-demo -wLorvet", "Lorvet_Channel1"}};
    for (const auto& [options, product] : cases) {
        SCOPED_TRACE(options);
        // The log outlives the round, so without this an entry from the previous options could
        // satisfy the checks of the next.
        calls.log.clear();
        StartupSeams::Instance().RegisterWizard(WizardKind::Pelder,
                                                [&] { return std::make_unique<FakeWizard>(calls, "pelder"); });
        // Declared inside the loop and ahead of the document, so each round destroys its document
        // before the view it refers to.
        FakeAdvancedView view(calls);
        auto doc = Started(options, view);
        EXPECT_TRUE(calls.Has(std::string("pelder.SetCurrentProduct ") + product)) << ::testing::PrintToString(calls.log);
        EXPECT_TRUE(calls.Has("pelder.Show Lorvet Wizard"));
        calls.log.clear();
        doc->NotifyCommFailure("gone");
        EXPECT_TRUE(calls.Has("pelder.CommFailure gone"));
    }
}

TEST_F(DocumentTest, WizardThatCannotStartEndsTheProgramWithCode7) {
    StartupSeams::Instance().RegisterWizard(WizardKind::Pelder, [&] {
        auto w = std::make_unique<FakeWizard>(calls, "pelder");
        // Must be set before the wizard is returned, since the document calls Init during the
        // start.
        w->initAnswer = false;
        return w;
    });
    FakeAdvancedView view(calls);
    // The whole start runs in the child process, so neither the document nor the log entries of
    // that start ever exist in this one.
    EXPECT_EXIT(Started("-demo -wLorvet", view), ::testing::ExitedWithCode(7), "");
}

} // namespace
} // namespace tdl
