#pragma once
// The wizard window of the enclosure I/O boards Wirelyn and Tarn-HD15. It
// finds the enclosure over its link (the serial network link, or the demo
// device), shows the enclosure, its boards and their connectors as a tree,
// and edits one configuration element of one connector at a time with the
// slider; every change goes to the board at once. It saves and loads the
// settings of every connector as a data file, copies a connector's profile
// to others, and, over the serial link, keeps settings in the boards' flash.
// GUI thread only.
#include "frame/SerialWizardFrame.h"

#include "model/Enclosure.h"
#include "model/IProduct.h"
#include "model/TindrelData.h"
#include "devices/browse/HIDBrowseDialog.h"

#include <QJsonObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTreeWidgetItem;

namespace tdl {

class INoCommHelpDialog;

class WIRELYN_Wizard : public SerialWizardFrame {
    Q_OBJECT
public:
    static constexpr const char* kFormName = "WIRELYN_Wizard";
    static constexpr const char* kCaption = "Wirelyn - Display Adjustments";

    explicit WIRELYN_Wizard(QWidget* parent = nullptr);

    // IWizardView: binds the application object and the advanced view;
    // productClass names the board class ("WirelynIOBoard", "Tarn_HD15").
    bool Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device, Document& document,
              const std::string& productClass) override;
    // The same with a host of the caller's (tests).
    bool Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
              std::shared_ptr<IWizardHost> host, std::shared_ptr<IProduct> product);
    void SetCurrentProduct(const std::string& productName) override;
    void CommFailure(const std::string& message) override;

    // The board object of a product class; none for an unknown class.
    static std::shared_ptr<IProduct> CreateProduct(const std::string& productClass);

    // Connection, discovery and link state.
    bool ConnectAndDiscover(Enclosure& enclosure);
    // The connection check with the operator's retry dialog.
    bool VerifyConnection();
    // After new serial settings: the enclosure found before is checked
    // again; none found yet is looked for.
    bool ReconnectEnclosure();
    bool ShowLinkState();
    // The commands that need the link: the frame's, Copy to Selected and
    // multiple selection.
    void EnableCommands(bool enabled);

    // Tree.
    void BuildTree(const std::string& productName);
    void NodeClick(QTreeWidgetItem* node);
    void NodeCheck(QTreeWidgetItem* node);

    // Elements.
    static int16_t ConnectorFromNodeText(const std::string& text);
    static int32_t LargeChangeFor(int32_t span);

    // The board's splash picture for its product name, else the element's.
    QPixmap GetProductPicture(const std::string& name) override;

    // Files.
    // Whether the enclosure of a data file fits the discovered one; file: the
    // data file being opened, where the boards of slots that differ are
    // looked up (error 203 when one is not there).
    bool CompatableEnclosureConfig(Enclosure& discovered, Enclosure& fromFile, TindrelData& file);
    // Save to system: the data file written (AddProduct, the enclosure, the
    // registers; one SaveFile); true once on disk. The offer to keep the
    // settings in the boards' flash follows every save (SaveDone), after
    // the frame told how the save went.
    bool SaveToSystem(TindrelData& dataFile);

    // Menu handlers (the menus call them; public for tests and scripts).
    void Open_Click();
    void SelectMultiChannels_Click();
    void LoadAllConfigElements_Click();
    void SyncToFlash_Click();
    void RestoreFlash_Click();
    void DecreaseHSyncPulseWidth_Click();
    void IncreaseHSyncPulseWidth_Click();

    // The items of this wizard's menus beyond the ones every wizard has.
    QMenu* Selected = nullptr;
    QAction* SelectMultiChannels = nullptr;
    QAction* LoadAllConfigElements = nullptr;
    QAction* DecreaseHSyncPulseWidth = nullptr;
    QAction* IncreaseHSyncPulseWidth = nullptr;

    // State, for the scripted dump and tests.
    int16_t Connector() const { return m_connector; }
    const std::string& ProductName() const { return m_productName; }
    Enclosure& CurrentEnclosure() { return *m_enclosure; }
    void SetUpdating(bool updating) { m_updating = updating; }
    // Sets the slider as the program does (m_updating True: shown, not written).
    QJsonObject DumpState() override;

    // SerialLinkEventSink.
    void SerialSettingChanged(const corvane::CVCommMethod& settings) override;

protected:
    void ReleaseDevice() override;
    void AdvancedViewOpened() override;
    void SerialSettingsApplied() override;
    // What the frame calls for its link checks, after new serial settings,
    // for the link's commands and for Save: this wizard's own operations.
    bool CheckLink() override { return VerifyConnection(); }
    bool VerifySerialSettings() override { return ReconnectEnclosure(); }
    void EnableLinkCommands(bool enabled) override { EnableCommands(enabled); }
    bool WriteDataFile(TindrelData& dataFile) override { return SaveToSystem(dataFile); }
    // "Save settings to hardware (<enclosure>)?", Yes syncs to flash.
    void SaveDone() override;
    std::string SaveQuestionEnding() const override { return "?"; }
    // Yes saves to the current file, or under a new name after a plain register file.
    bool YesSavesToCurrentFile() const override { return !m_loadedRegisterFile; }
    // The name last chosen, unless a plain register file was loaded: it is no data file to propose.
    std::string ProposedSaveName() const override { return m_loadedRegisterFile ? std::string() : LastSaveAsName(); }
    // Only an enclosure that was found can be reached again.
    bool OffersReconnect() const override { return m_enclosure && m_enclosure->KynetAddress() != 0; }
    int32_t PageStepFor(int32_t span) const override { return LargeChangeFor(span); }
    // A value is a connector's: none is shown until one is chosen.
    bool ValueTargetChosen() override;
    int16_t RegisterAddress(const RegisterObject& reg) override { return Address(reg, m_connector); }

private:
    std::vector<WizardMenuItem> MenuItems();
    std::string BrowseForEnclosure();
    void ShowNoCommHelp();
    int16_t Address(const RegisterObject& reg, int16_t connector);
    int16_t ConnectorOfNode(QTreeWidgetItem* node) const;
    void SetSubtreeCheck(QTreeWidgetItem* node, bool checked);
    // A failure after the enclosure or the registers took part of the file.
    void OpenFailed(const std::string& path);
    void ChangeHSyncWidth(bool increase);

    std::shared_ptr<IProduct> m_product;
    std::unique_ptr<INoCommHelpDialog> m_commHelpDlg;
    std::string m_productName;
    std::unique_ptr<Enclosure> m_enclosure;
    bool m_loadedRegisterFile = false;
    int16_t m_connector = -1;
    QTreeWidgetItem* m_selectedNode = nullptr;
    std::vector<bool> m_savedChecks;
    bool m_commHelpCancelled = false;
    bool multiSelect_ = false;  // multiple selection is on
    bool checking_ = false;     // inside the node-check handling
    HIDBrowseDialog demoBrowse_;
};

} // namespace tdl
