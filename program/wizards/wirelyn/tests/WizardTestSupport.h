#pragma once
// What the Wirelyn wizard's widget tests share: a UI service that answers
// from queues and records every prompt, a host that records the refresh
// requests, and a device that records every transfer and can report
// failures the way the serial link does.
#include "model/ISerialLink.h"
#include "frame/IWizardHost.h"

#include "model/IDevice.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"
#include "ui/UiService.h"

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tdl::test {

class FakeUi : public plat::UiService {
public:
    std::deque<std::string> answers;     // button texts for message boxes, in order
    std::deque<std::string> files;       // open/save dialog answers ("" = cancel)
    std::vector<plat::MessageBoxRequest> boxes;
    std::vector<std::string> statuses;
    std::vector<std::string> helpCalls;

    plat::MsgAnswer MessageBox(const plat::MessageBoxRequest& request) override;
    std::string InputBox(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> OpenFile(const plat::FileDialogRequest&) override { return NextFile(); }
    std::optional<std::string> SaveFile(const plat::FileDialogRequest&) override { return NextFile(); }
    std::optional<std::size_t> PickItem(const std::string&, const std::string&,
                                        const std::vector<std::string>& items) override {
        return items.empty() ? std::nullopt : std::optional<std::size_t>(0);
    }
    void Help(const std::string& file, plat::HelpCommand command, int32_t context) override {
        helpCalls.push_back(file + " " + std::to_string(static_cast<int>(command)) + " " + std::to_string(context));
    }
    void ReportStatus(const std::string&, const std::string& text) override { statuses.push_back(text); }
    void BeginBusy() override { ++busy; }
    void EndBusy() override { --busy; }
    int BusyDepth() const override { return busy; }

    bool HasBox(const std::string& text) const;
    int busy = 0;

private:
    std::optional<std::string> NextFile();
};

class TestHost : public IWizardHost {
public:
    explicit TestHost(TindrelData& init, std::string initPath) : init_(init), initPath_(std::move(initPath)) {}
    std::vector<std::string> updates;  // "hint name"
    std::vector<int32_t> channels;
    bool advancedVisible = false;

    void UpdateAllViews(const IView&, int32_t hint, const std::string& name) override {
        updates.push_back(std::to_string(hint) + " " + name);
    }
    bool OpenView(const std::string&, const IView&) override { return true; }
    TindrelData& initFile() override { return init_; }
    bool TestForApplicationReservedFilepath(const std::string& path) override;
    void SetAsSecondaryView(bool) override {}
    void SetKynetID(int32_t) override {}
    void SetChannelNum(int16_t connector) override { channels.push_back(connector); }
    void SetPrefAutoLoadOnOpen(bool) override {}
    bool AdvancedViewVisible() override { return advancedVisible; }
    void UpdateAdvancedView(int32_t, const std::string&) override {}

private:
    TindrelData& init_;
    std::string initPath_;
};

// A serial-like board link: values kept per register and connector address,
// every transfer recorded, failures reported through the link's events.
class RecordingDevice : public IDevice, public ISerialLink {
public:
    struct Transfer {
        char kind;  // 'R' or 'W'
        int32_t parameter;
        int16_t connector;
        int32_t value;
    };
    std::vector<Transfer> transfers;
    std::map<std::pair<int32_t, int16_t>, int32_t> store;
    int32_t fill = 0;
    bool failWrites = false;
    bool failReads = false;
    bool connected = true;
    bool resetOk = true;
    bool rebootOk = true;
    std::vector<int32_t> slotPops{0xC4A0, 0xC4A0};
    std::string browseString = "Gristan videoCage (0x32C3)";

    int32_t ProductID() override { return connected ? 0x32C3 : 0; }
    int32_t ProductVendorID() override { return 0x7A31; }
    std::string productName() override { return "recording"; }
    std::string DeviceType() override { return "SerialKynet"; }
    bool IsConnected() override { return connected; }
    std::string DevicePath() override { return browseString; }
    std::string FirmwareVersion() override { return "v9.9"; }
    void WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data, int16_t byteCount,
                 int16_t& connector) override;
    std::vector<uint8_t> ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                  int16_t& connector) override;
    bool connect(int32_t&, int32_t&) override { return connected = true; }
    bool ConnectToPath(const std::string&) override { return connected = true; }
    void Disconnect() override { connected = false; }
    std::string Browse() override { return browseString; }
    bool VerifyCommunications(int32_t, int32_t) override { return connected; }

    bool StartLogging(const std::string&) override { return true; }
    void SetCommParameters(corvane::CVCommMethod&) override {}
    void GetIOSlotPops(std::vector<int32_t>& boardIds, int16_t& count) override {
        boardIds = slotPops;
        count = static_cast<int16_t>(slotPops.size());
    }
    bool ResetCache() override { return resetOk; }
    bool RestoreCache() override { return true; }
    bool Reboot() override { return rebootOk; }
    void CreateNode(const std::string& browse, corvane::CVNode& node) override;
    void SubscribeSerial(SerialLinkEventSink* sink) override { sinks.push_back(sink); }
    void UnsubscribeSerial(SerialLinkEventSink* sink) override;

    std::vector<SerialLinkEventSink*> sinks;
    int Writes() const;
};

// The shipped init file, opened, and a controller on the Wirelyn product
// (or another product of the file).
// extraProperty: XML of one more property of the Wirelyn product ("" none).
struct WirelynModel {
    explicit WirelynModel(const std::string& extraProperty = "", const std::string& product = "Wirelyn");
    ~WirelynModel();
    std::string initPath;
    TindrelData initFile;
    std::shared_ptr<TindrelController> controller;
};

// What a wizard's widget test holds between its steps: the UI service it
// answers with (and the one it replaced), a folder of its own, the board's
// model, the host, the device and the window.
template <typename Model, typename Wizard>
struct WizardUnderTest {
    std::shared_ptr<FakeUi> ui;
    std::shared_ptr<plat::UiService> previousUi;
    std::filesystem::path folder;
    std::unique_ptr<Model> model;
    std::shared_ptr<TestHost> host;
    std::shared_ptr<IDevice> device;
    std::unique_ptr<Wizard> wizard;
};

} // namespace tdl::test
