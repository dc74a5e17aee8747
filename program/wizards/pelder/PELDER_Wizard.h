#pragma once
// The wizard window of the video-conversion boards on USB: the Pelder board
// (one tree node) and the Lorvet board (three channels, each a product of the
// init file). It edits one configuration element at a time with the slider,
// writing every change to the board at once; its Options menu sets the video
// timing (resolution presets, refresh rates, re-synchronisation, sync pulse
// width, sampling-clock steps); it saves the board's registers as a data file
// and applies one once the board's rotary encoder is on a writable preset.
// GUI thread only; no exception leaves a handler.
#include "IPelderView.h"
#include "PelderElements.h"
#include "PelderLink.h"
#include "PelderTiming.h"
#include "PelderUndo.h"

#include "frame/WizardFrame.h"

#include "model/TindrelData.h"

#include <QJsonObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTreeWidgetItem;

namespace tdl {

class PELDER_Wizard : public WizardFrame, public IPelderView {
    Q_OBJECT
public:
    static constexpr const char* kFormName = "PELDER_Wizard";
    static constexpr const char* kCaption = "Pelder - Display Adjustments";

    explicit PELDER_Wizard(QWidget* parent = nullptr);
    ~PELDER_Wizard() override;

    // IWizardView: binds the application object; connects and reads the board.
    bool Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device, Document& document,
              const std::string& productClass) override;
    // The same with a host of the caller's (tests).
    bool Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
              std::shared_ptr<IWizardHost> host);
    void SetCurrentProduct(const std::string& productName) override;
    void CommFailure(const std::string& message) override;
    void UpdateUI(int32_t hint, const std::string& name) override;
    // IWizardView and IPelderView: the frame keeps the flag.
    void MarkModified() override { WizardFrame::MarkModified(); }

    // IPelderView.
    void ShowMessage(const std::string& text) override { ShowStatusMessage(text); }
    void ShowResolution(int32_t width, int32_t height) override;
    void ShowRefresh(int16_t rate) override;
    void SetUndoEnabled(bool enabled) override;
    void UpdateAllViews(int32_t hint, const std::string& name) override;
    bool EnsureConnected() override;
    void ShowCommFailure() override;

    // Link.
    bool ConnectAndVerify();
    bool ReadAllFromDevice();
    void SetMenusEnabled(bool enabled);

    // Tree and elements.
    void BuildTree(const std::string& productName);
    void NodeClick(QTreeWidgetItem* node);
    void SelectElement(QListWidgetItem* item);
    // The picture of an element, a board or a help picture ("HelpPicture" + element).
    QPixmap GetProductPicture(const std::string& name) override;
    static std::string HelpPictureFile(const std::string& name);

    // Menu handlers (the menus call them; public for tests and scripts).
    void Open_Click();
    void Undo_Click();
    void Resolution0_Click(int index);
    void Refresh0_Click(int index);
    void ReSync_Click();
    void IncreaseHSyncPulseWidth_Click();
    void DecreaseHSyncPulseWidth_Click();
    void PLL_MSBIncrement_Click();
    void PLL_MSBDecrement_Click();

    // The items of this wizard's Options menu.
    QMenu* Resolution = nullptr;
    QMenu* Refresh = nullptr;
    QMenu* PulseWidth = nullptr;
    QMenu* FineTuneScale = nullptr;
    QAction* ReSync = nullptr;
    QAction* IncreaseHSyncPulseWidth = nullptr;
    QAction* DecreaseHSyncPulseWidth = nullptr;
    QAction* PLL_MSBIncrement = nullptr;
    QAction* PLL_MSBDecrement = nullptr;

    // State, for the scripted dump and tests.
    const std::string& ElementName() const { return m_elementName; }
    int32_t UndoValue() const { return undo_.Value(); }
    PelderTiming& Timing() { return timing_; }
    PelderElements& Elements() { return elements_; }
    QJsonObject DumpState() override;

protected:
    std::vector<WizardStatusPanel> StatusPanels() const override;
    void FillElementList(IConfigController& controller) override;
    void ListView1_ItemClick(QListWidgetItem* item) override;
    void HScroll1_Change() override;
    void ReleaseDevice() override;
    void AdvancedView_Click() override;
    void changeEvent(QEvent* event) override;

private:
    std::vector<WizardMenuItem> MenuItems();
    void SetSliderQuietly(const PelderElements::ScrollSetup& setup);
    void ShowConnectedPicture();
    void ShowElementHelpAndPicture(const std::string& element);
    void ReadAndShowResolution();
    // The check marks of the resolution and refresh items for what the
    // panels show.
    void ShowTimingMarks();
    void ReadAllRegisters();
    // Runs a timing command; a write failure (error 201) is shown and the wizard goes on.
    void RunTiming(const std::function<void()>& command);
    bool ElementSelectedIs(const char* element) const;
    void StepPulseWidth(bool increase);
    void StepFineTune(bool increase);
    void OpenFailed(const std::string& path);
    // The board of the tree ("Pelder", "Lorvet") and the products whose
    // data files it takes (every Lorvet channel's).
    std::string Board() const;
    std::vector<std::string> ProductsServed() const;
    // Selects the tree's node of the controller's product.
    void SelectProductNode();

    PelderLink link_;
    PelderUndo undo_{*this};
    PelderElements elements_{link_, *this};
    PelderTiming timing_{link_, *this, undo_};
    PelderElements::ScrollSetup scroll_;
    // The selected element's value as the board holds it (the slider shows it).
    int32_t currentValue_ = -1;
    std::string shownResolution_;
    int16_t shownRefresh_ = -1;
    std::string helpPictureName_;
    std::string elementPictureName_;
    std::string m_elementName;
    bool m_registersRead = false;
};

} // namespace tdl
