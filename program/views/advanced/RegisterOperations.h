#pragma once
// The advanced view's register operations: fill the register display from the
// model, read all, write all (the changed registers, or every one after the
// resend question), read one register on a row's request, write one register
// as it is edited while real-time update is on, and refresh after other views
// changed the model. Before a transfer the device link is opened and
// verified, asking for the target KynetID and connector on the serial network
// link. Progress goes to the view's progress bar.
//
// The transfer events of whichever link is current (every link that raises
// them, USB included) feed the failure count; a read-all or write-all stops at
// the sixth failure and tells the operator. No exception leaves a handler:
// an unexpected error is shown by its description. GUI thread only.
#include "views/advanced/AdvancedViewControls.h"

#include "model/IDevice.h"
#include "model/IProgress.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tdl {

class IAdvancedViewHost;
class RegisterObject;

class RegisterOperations : public QObject, public IProgress, private DeviceEventSink {
    Q_OBJECT
public:
    static constexpr int32_t DEF_MAX_I2C_FAIL_COUNT = 5;

    RegisterOperations(IAdvancedViewHost& host, const AdvancedViewControls& controls, QObject* parent = nullptr);
    ~RegisterOperations() override;

    // IProgress (and the view's public TickProgress).
    void SetRange(int32_t maximum, int32_t minimum) override;
    void TickProgress(int32_t steps) override;
    void Show(bool visible) override;

    void UpdateUI(int32_t kind, const std::string& name);
    bool EnsureLink(bool connect, IDevice& device);
    // The target's KynetID; 0 for none. A typed text that cannot be a
    // KynetID is told to the operator, answers 0 and sets KynetIdRefused()
    // (the EnsureLink that asked answers false with it still set).
    int32_t GetTargetKynetID(IDevice& device);
    bool KynetIdRefused() const { return kynetIdRefused_; }
    // "0x1A" gives "&H1A"; a text without "0x" gives "&H0".
    static std::string ParseHexText(const std::string& text);
    int16_t GetConnectorNumber();
    // Logs a fixed text that says the link failed, with the device's reason.
    static void LogLinkFailure(const std::string& text, IDevice& device, const char* source);
    int16_t ConnectorArgument(IDevice& device, const RegisterObject& reg);
    void FillRegisterDisplay();
    void UpdateScrollRange();
    // After a fill, once the rows are shown: the window grows to show every
    // row in use, as far as its screen allows; a larger window keeps its size.
    void FitWindowToRows();
    void RefreshRegisterValues(const std::string& name);
    void ReadAllRegisters();
    void WriteAllRegisters();
    void SetCommandsEnabled(bool flag);
    void SetMenusEnabled(bool flag);

    // Handlers.
    void ReadClicked();
    void LoadClicked();
    void RealTimeClicked();
    void OnRequestReadRegisterValue(const std::string& name);
    void OnValueChange(const std::string& name, int32_t value);

    // The current device changed: its transfer events are listened to from now on.
    void DeviceChanged();

    bool Modified() const { return modified_; }
    void Modified(bool modified) { modified_ = modified; }
    bool WriteOnChange() const { return writeOnChange_; }
    int32_t FailureCount() const { return failureCount_; }
    int32_t SuccessCount() const { return successCount_; }

private:
    // Events of the current link.
    void WriteFailure(int32_t, int32_t) override { ++failureCount_; }
    void ReadFailure(int32_t, int32_t) override { ++failureCount_; }
    void WriteSuccess(int32_t, int32_t) override { ++successCount_; }
    void ReadSuccess(int32_t, int32_t) override { ++successCount_; }

    // Runs a handler: an unexpected error is shown, never passed on.
    void Guard(const std::function<void()>& body);
    // The connector of one transfer of a bulk operation; nothing when the
    // operator cancelled or mistyped the connector prompt (the operation stops).
    std::optional<int16_t> BulkConnector(IDevice& device, const RegisterObject& reg);
    bool OverFailureLimit(const char* doing);
    std::optional<int16_t> PromptConnector();
    void Listen(const std::shared_ptr<IDevice>& device);

    IAdvancedViewHost& host_;
    AdvancedViewControls c_;
    int32_t failureCount_ = 0;
    int32_t successCount_ = 0;
    bool modified_ = false;
    bool fitPending_ = false;  // filled, the window not yet fitted to the rows
    bool writeOnChange_ = true;
    bool connectorCancelled_ = false;
    bool kynetIdRefused_ = false;  // the last EnsureLink's KynetID was no KynetID
    std::weak_ptr<IDevice> listened_;
    IDeviceEventSource* source_ = nullptr;
};

} // namespace tdl
