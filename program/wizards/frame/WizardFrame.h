#pragma once
// The frame that every board wizard window is built on: the controls and
// menus, the life cycle the application object drives (IWizardView), the
// progress sink (IProgress), the status bar with its message and link
// picture, the element list with its pictures and help tips, the help and
// view commands, and closing. A product wizard derives from it and adds what
// its board needs: the tree, value editing, reading and writing elements,
// files and the communication commands. GUI thread only; no exception leaves
// a slot or handler.
#include "IWizardHost.h"
#include "WizardScrollBar.h"

#include "model/IConfigController.h"
#include "model/IDevice.h"
#include "model/IProgress.h"
#include "shell/IWizardView.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QTextEdit;
class QTimer;
class QTreeWidget;

namespace tdl {

class WizardFrame : public QMainWindow, public IWizardView, public IProgress {
    Q_OBJECT
public:
    // Colours of the value line.
    static constexpr const char* kButtonTextColour = "#000000";
    static constexpr const char* kWarningColour = "#ff0000";

    // formName: the form's object name ("WIRELYN_Wizard"); caption: its
    // caption until the application object or a data file names it.
    WizardFrame(const std::string& formName, const std::string& caption, QWidget* parent = nullptr);
    ~WizardFrame() override;

    // Binds the host (application object and advanced view); the program's
    // Init binds the Document, tests a host of their own.
    void SetHost(std::shared_ptr<IWizardHost> host) { host_ = std::move(host); }
    IWizardHost* Host() const { return host_.get(); }
    // The folder where Images/ and HelpTips/ lie; the program's own by default.
    void SetProgramFolder(const std::string& folder) { programFolder_ = folder; }
    const std::string& ProgramFolder() const { return programFolder_; }

    // IView / IWizardView.
    std::string ViewName() const override { return formName_; }
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    void ShowModeless() override;
    void BringUp() override;
    void HideView() override;
    void Unload() override;
    void SetOnUnload(std::function<void()> handler) override { onUnload_ = std::move(handler); }

    // IProgress.
    void SetRange(int32_t maximum, int32_t minimum) override;
    void TickProgress(int32_t steps) override;
    void Show(bool visible) override;

    // Status display.
    void ShowStatusMessage(const std::string& text);
    std::string StatusMessageText() const;
    void ShowValueText(const std::string& text);
    void ShowValueWarning(const std::string& text);
    // The picture of the "Connected" panel (a file of Images/).
    void SetConnectedPicture(const std::string& fileName);
    const std::string& ConnectedPicture() const { return connectedPicture_; }
    void ShowProgressBar(int32_t maximum, int32_t minimum);
    void HideProgressBar();

    // Element list, pictures and help tips.
    void FillElementList(IConfigController& controller);
    bool AllElementsHaveImages();
    // A product or element picture; null when there is none.
    QPixmap GetProductPicture(const std::string& name);
    void ShowProductPicture(const std::string& name);
    void ShowElementHelp(const std::string& elementName);
    void LoadHelpTip(const std::string& file);
    void ShowElementDescription(const std::string& elementName);
    // The help tip file last shown ("" when none).
    const std::string& HelpTipFile() const { return helpTipFile_; }
    const std::string& ElementPictureName() const { return elementPictureName_; }
    const std::string& ProductPictureName() const { return productPictureName_; }

    // False, after telling the operator, when the path is the init file's.
    bool CheckFileNotReserved(const std::string& path);

    // The window's visible state for scripted runs (@dump).
    virtual QJsonObject DumpState() { return {}; }

    // For scripted runs and tests: the element list's selected text ("" when none).
    std::string SelectedElementText() const;

    // Controls (object names as the form names them).
    QTreeWidget* TreeView1 = nullptr;
    QListWidget* ListView1 = nullptr;
    WizardScrollBar* HScroll1 = nullptr;
    QLabel* Description = nullptr;
    QLabel* StatusText = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTextEdit* HelpTipPanel = nullptr;
    QLabel* HelpPicture = nullptr;
    QLabel* Picture1 = nullptr;
    QFrame* Frame1 = nullptr;
    QLabel* MessagePanel = nullptr;    // status-bar panel "Message"
    QLabel* ConnectedPanel = nullptr;  // status-bar panel "Connected"
    QTimer* StatusBarRefreshTimer = nullptr;
    QTimer* PingTimer = nullptr;

    // Menus and items.
    QMenu* File = nullptr;
    QMenu* Edit = nullptr;
    QMenu* Options = nullptr;
    QMenu* View = nullptr;
    QMenu* Help = nullptr;
    QMenu* Selected = nullptr;
    QAction* Open = nullptr;
    QAction* Save = nullptr;
    QAction* SaveAs = nullptr;
    QAction* Quit = nullptr;
    QAction* Undo = nullptr;
    QAction* SelectMultiChannels = nullptr;
    QAction* LoadAllConfigElements = nullptr;
    QAction* SyncToFlash = nullptr;
    QAction* RestoreFlash = nullptr;
    QAction* SerialPortSettings = nullptr;
    QAction* Enable_DisableCOM = nullptr;
    QAction* DecreaseHSyncPulseWidth = nullptr;
    QAction* IncreaseHSyncPulseWidth = nullptr;
    QAction* StartLogging = nullptr;
    QAction* AdvancedView = nullptr;
    QAction* HelpContents = nullptr;
    QAction* HotKeys = nullptr;
    QAction* Version = nullptr;

protected:
    // The product wizard's handlers of the menu items.
    virtual void Open_Click() {}
    virtual void Save_Click() {}
    virtual void SaveAs_Click() {}
    virtual void Quit_Click() {}
    virtual void Undo_Click() {}
    virtual void SelectMultiChannels_Click() {}
    virtual void LoadAllConfigElements_Click() {}
    virtual void SyncToFlash_Click() {}
    virtual void RestoreFlash_Click() {}
    virtual void SerialPortSettings_Click() {}
    virtual void Enable_DisableCOM_Click() {}
    virtual void DecreaseHSyncPulseWidth_Click() {}
    virtual void IncreaseHSyncPulseWidth_Click() {}
    virtual void StartLogging_Click() {}
    virtual void ListView1_ItemClick(QListWidgetItem* /*item*/) {}
    virtual void HScroll1_Change() {}
    // The operator closes the window: the save question.
    virtual void QueryUnload() {}
    // The window is closing (operator or program): release the device.
    virtual void ReleaseDevice() {}
    // The advanced view was opened as a secondary view: pass it the wizard's
    // enclosure and connector.
    virtual void AdvancedViewOpened() {}

    void AdvancedView_Click();
    void HelpContents_Click();
    void HotKeys_Click();
    void Version_Click();
    void StatusBarRefreshTimer_Timer();

    // Status bar panels and the tree's look.
    void SetUpStatusBar();
    void SetUpTree();
    // Runs a handler so that no exception leaves it: an unexpected error is
    // written to the error log and shown with its description.
    void Guarded(const std::function<void()>& handler);

    std::string ImagePath(const std::string& fileName) const;
    std::string HelpFile() const;

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

    std::shared_ptr<IConfigController> m_controller;
    std::shared_ptr<IDevice> m_device;
    std::shared_ptr<IWizardHost> host_;
    // The advanced view's KynetID, connector and secondary-view calls need
    // the wizard's own state; the product wizard keeps it.
    std::string formName_;
    std::string programFolder_;

private:
    void BuildControls();
    void BuildMenus();
    QAction* AddItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                     void (WizardFrame::*handler)());

    struct ImageEntry {
        std::string key;
        std::string tag;
        QPixmap picture;
    };
    std::vector<ImageEntry> imageList1_;  // ImageList1
    std::string connectedPicture_;
    std::string helpTipFile_;
    std::string elementPictureName_;
    std::string productPictureName_;
    std::function<void()> onUnload_;
    bool unloaded_ = false;
};

} // namespace tdl
