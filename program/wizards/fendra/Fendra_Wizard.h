#pragma once
// The wizard window of the Tarnex-HD15 board. The board is one node; its
// configuration elements (one per property of the init file) are edited one
// at a time with the slider and every change goes to the board at once. It
// saves and loads the board's registers as a data file and, over the serial
// network link, keeps the board's settings in its flash. GUI thread only.
#include "frame/SerialWizardFrame.h"

#include "model/TindrelData.h"

#include <QJsonObject>

#include <cstdint>
#include <memory>
#include <string>

class QTreeWidgetItem;

namespace tdl {

class Document;

class Fendra_Wizard : public SerialWizardFrame {
    Q_OBJECT
public:
    static constexpr const char* kFormName = "Fendra_Wizard";
    static constexpr const char* kCaption = "Tarnex-HD15 Wizard";
    static constexpr const char* kProduct = "Tarnex-HD15";
    // The slider holds 16-bit signed values.
    static constexpr int32_t kSliderMaximum = 32767;

    explicit Fendra_Wizard(QWidget* parent = nullptr);

    // IWizardView: binds the application object (its CommLinkChanged too)
    // and the advanced view.
    bool Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device, Document& document,
              const std::string& productClass) override;
    // The same with a host of the caller's (tests).
    bool Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
              std::shared_ptr<IWizardHost> host);
    void SetCurrentProduct(const std::string& productName) override;
    void CommFailure(const std::string& message) override;
    void Dispose() override;

    // Tree.
    void TreeClick(QTreeWidgetItem* node);

    // Elements.
    static int32_t LargeChangeFor(int32_t span);
    std::string FormatElementValue(const std::string& name, int32_t value) const;

    // Register paths.
    int16_t ConnectorForDevice(IDevice* device) const;
    // The connection check with the operator's retry dialog.
    bool CheckConnection();

    // Link state.
    // The File and Edit menus, the flash items and Start Logging follow the
    // link; Serial Port Settings is on while the link is down.
    void SetMenusEnabled(bool enabled);
    void SetLinkMenus();

    // The splash picture for the board's name, else the element's (blank
    // when there is none).
    QPixmap GetProductPicture(const std::string& name) override;

    // Menu handlers (the menus call them; public for tests and scripts).
    void Open_Click();
    void SyncToFlash_Click();
    void RestoreFlash_Click();

    // State, for the scripted dump and tests.
    bool HasSerialLink() const { return ehSerialKynet != nullptr; }
    QJsonObject DumpState() override;

protected:
    // A link that is down is connected first.
    void ListView1_ItemClick(QListWidgetItem* item) override;
    void ReleaseDevice() override;
    void AdvancedViewOpened() override;
    void SerialSettingsApplied() override;
    // What the frame calls for its link checks (after new serial settings
    // too) and the link's commands: this wizard's own operations.
    bool CheckLink() override { return CheckConnection(); }
    void EnableLinkCommands(bool enabled) override { SetMenusEnabled(enabled); }
    int32_t PageStepFor(int32_t span) const override { return LargeChangeFor(span); }
    // An element wider than the slider: said, the slider reset and disabled,
    // and nothing of it is edited.
    bool SliderRefuses(const std::string& name, int32_t maximum) override;
    int16_t RegisterAddress(const RegisterObject&) override { return ConnectorForDevice(m_device.get()); }

private:
    std::vector<WizardMenuItem> MenuItems();
    void ReleaseDocument();
    // The element's range fits the 16-bit slider.
    bool SliderHolds(const std::string& name);
    // The board and its firmware, for the about box.
    void SetDeviceDescription() { ShowBoardVersion(); }

    std::string m_lastNodeText;
    Document* document_ = nullptr;
    std::weak_ptr<const void> documentLifetime_;
    int32_t commLinkSubscription_ = 0;
};

} // namespace tdl
