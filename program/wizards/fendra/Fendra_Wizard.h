#pragma once
// The wizard window of the Tarnex-HD15 board. The board is one node; its
// configuration elements (one per property of the init file) are edited one
// at a time with the slider and every change goes to the board at once. It
// saves and loads the board's registers as a data file and, over the serial
// network link, keeps the board's settings in its flash. GUI thread only.
#include "frame/SerialWizardFrame.h"

#include "model/ControllerEventSink.h"
#include "model/TindrelData.h"

#include <QJsonObject>

#include <cstdint>
#include <memory>
#include <string>

class QTreeWidgetItem;

namespace tdl {

class Document;

class Fendra_Wizard : public SerialWizardFrame, public ControllerEventSink {
    Q_OBJECT
public:
    static constexpr const char* kFormName = "Fendra_Wizard";
    static constexpr const char* kCaption = "Tarnex-HD15 Wizard";
    static constexpr const char* kProduct = "Tarnex-HD15";
    // The slider holds 16-bit signed values.
    static constexpr int32_t kSliderMaximum = 32767;

    explicit Fendra_Wizard(QWidget* parent = nullptr);
    ~Fendra_Wizard() override;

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
    bool CheckConnection();
    bool VerifyLink() { return CheckConnection(); }

    // Link state.
    void SetMenusEnabled(bool enabled);
    void SetLinkMenus();

    // The splash picture for the board's name, else the element's (blank
    // when there is none).
    QPixmap GetProductPicture(const std::string& name) override;

    // Menu handlers (the menus call them; public for tests and scripts).
    void Open_Click();
    void Save_Click();
    void SaveAs_Click();
    void Quit_Click();
    void SyncToFlash_Click();
    void RestoreFlash_Click();

    // The items of this wizard's menus beyond the ones every wizard has.
    QAction* SyncToFlash = nullptr;
    QAction* RestoreFlash = nullptr;

    // State, for the scripted dump and tests.
    const std::string& DataFilePath() const { return m_dataFilePath; }
    bool HasSerialLink() const { return ehSerialKynet != nullptr; }
    QJsonObject DumpState() override;

    // SerialLinkEventSink.
    void SerialSettingChanged(const corvane::CVCommMethod& settings) override;
    // ControllerEventSink.
    void DataFileOpened(const std::string& path, const std::string& productName) override;

protected:
    void ListView1_ItemClick(QListWidgetItem* item) override;
    // The close box asks the save question of Quit.
    void QueryUnload() override;
    void ReleaseDevice() override;
    void AdvancedViewOpened() override;
    bool VerifySerialSettings() override { return VerifyLink(); }
    void SerialSettingsApplied() override;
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
    void AskSaveBeforeClosing();
    void SetDeviceDescription();
    bool SaveToFile(TindrelData& data);
    // The element's range fits the 16-bit slider.
    bool SliderHolds(const std::string& name);

    std::unique_ptr<TindrelData> m_dataFile;
    std::string m_dataFilePath;
    std::string m_lastNodeText;
    Document* document_ = nullptr;
    std::weak_ptr<const void> documentLifetime_;
    int32_t commLinkSubscription_ = 0;
    IConfigController* subscribedController_ = nullptr;
};

} // namespace tdl
