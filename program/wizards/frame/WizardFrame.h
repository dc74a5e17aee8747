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

#include "model/ControllerEventSink.h"
#include "model/IConfigController.h"
#include "model/IDevice.h"
#include "model/IProgress.h"
#include "shell/IWizardView.h"
#include "ui/UiService.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
class QTreeWidgetItem;

namespace tdl {

class TindrelData;

// One menu of a wizard window: on the menu bar, or a sub-menu of another.
struct WizardMenu {
    std::string name;     // object name ("File")
    std::string caption;  // "&File"
    std::string parent;   // empty: on the menu bar; else the name of the menu that holds it
};

// One item of a wizard's menus. Each wizard lists its own items; the frame
// builds them, binds their hot keys and runs their handlers guarded.
struct WizardMenuItem {
    std::string menu;      // name of the menu that holds it
    std::string name;      // object name ("Open"); the members of an item array share it
    std::string caption;   // "&Open"
    std::string shortcut;  // "Ctrl+O"; empty for none
    std::function<void()> handler;
    bool visible = true;   // a hidden item keeps its hot key, window-wide
    bool checkable = false;
    int index = -1;        // index within an item array (Resolution0(3)); -1 for a single item
};

// What a wizard's dump holds beyond the fields every dump has.
struct WizardDumpOptions {
    bool sliderEnabled = true;      // whether the slider takes the operator's moves
    bool commandShortcuts = false;  // each command's hot key
    bool treeKeys = true;           // each tree node's key
};

// One panel of the status bar, addressed by its key.
struct WizardStatusPanel {
    std::string key;       // "Message"
    bool picture = false;  // shows a picture rather than text
    int stretch = 0;
};

class WizardFrame : public QMainWindow, public IWizardView, public IProgress, public ControllerEventSink {
    Q_OBJECT
public:
    // Colours of the value line.
    static constexpr const char* kButtonTextColour = "#000000";
    static constexpr const char* kWarningColour = "#ff0000";
    // The status message is cleared this often.
    static constexpr int kStatusRefreshMs = 4000;

    // formName: the form's object name ("WIRELYN_Wizard"); caption: its
    // caption until the application object or a data file names it. The
    // wizard's constructor then builds its menus (BuildMenus).
    WizardFrame(const std::string& formName, const std::string& caption, QWidget* parent = nullptr);
    // No longer hears the controller's events.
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
    // The window goes once its own event handling is done: it may be inside
    // its close handler when the application object lets it go.
    void Dispose() override;

    // IProgress.
    void SetRange(int32_t maximum, int32_t minimum) override;
    void TickProgress(int32_t steps) override;
    void Show(bool visible) override;

    // Menus and items by object name (null when the wizard has none); an
    // item array's member by its index.
    QMenu* Menu(const std::string& name) const;
    QAction* Item(const std::string& name, int index = -1) const;

    // Status display. The panels are the wizard's (StatusPanels), by key.
    QLabel* StatusPanel(const std::string& key) const;
    void SetPanelText(const std::string& key, const std::string& text);
    std::string PanelText(const std::string& key) const;
    void ShowStatusMessage(const std::string& text);
    std::string StatusMessageText() const;
    void ShowValueText(const std::string& text);
    void ShowValueWarning(const std::string& text);
    // An element whose value lies outside its range: said in the status bar
    // and the value line; the link is fine, so the commands stay as they are.
    void ShowRangeFailure(const std::string& element, int32_t value, int32_t minimum, int32_t maximum);
    static std::string RangeMessage(const std::string& element, int32_t value, int32_t minimum, int32_t maximum);
    // The picture of the "Connected" panel (a file of Images/).
    void SetConnectedPicture(const std::string& fileName);
    const std::string& ConnectedPicture() const { return connectedPicture_; }
    void ShowProgressBar(int32_t maximum, int32_t minimum);
    void HideProgressBar();

    // Element list, pictures and help tips.
    virtual void FillElementList(IConfigController& controller);
    bool AllElementsHaveImages();
    // A product or element picture; null when there is none. The frame knows
    // the elements' pictures; each wizard adds its products' own.
    virtual QPixmap GetProductPicture(const std::string& name);
    void ShowProductPicture(const std::string& name);
    void ShowElementHelp(const std::string& elementName);
    void LoadHelpTip(const std::string& file);
    void ShowElementDescription(const std::string& elementName);
    // The help tip file last shown ("" when none).
    const std::string& HelpTipFile() const { return helpTipFile_; }
    const std::string& ElementPictureName() const { return elementPictureName_; }
    const std::string& ProductPictureName() const { return productPictureName_; }

    // The "Communication Failure" box with Retry, Cancel and the help topic of
    // communication failures; the button the operator chose.
    static plat::MsgAnswer AskCommunicationRetry(const std::string& text);
    // A link that could not be connected again: the last change is undone,
    // once. The undo's own write comes back through the link check, which
    // finds the link still down; while the undo runs UndoingAfterFailure()
    // is true and no second undo starts. An error of the undo is dropped.
    void UndoOnceAfterFailure(const std::function<void()>& undo);
    bool UndoingAfterFailure() const { return undoingAfterFailure_; }

    // False, after telling the operator, when the path is the init file's.
    bool CheckFileNotReserved(const std::string& path);

    // A data file the wizard does not take: said once, in a message box and
    // in the error log, with the reason; the "Opening file" status and the
    // progress bar go. The wizard is left as it was.
    void OpenRefused(const std::string& path, const std::string& reason, const std::string& source);

    // --- the settings' data file -------------------------------------------
    // The frame owns the save of every wizard: the modified flag, the current
    // data file and its path, Save, Save As and the question before the
    // settings could go. A wizard supplies how it writes its file
    // (WriteDataFile) and what its question and dialogs differ in.

    // IWizardView: a value reached the board (a write of this window, or a
    // value typed in the advanced view it opened): the settings differ from
    // the data file.
    void MarkModified() override { m_modified = true; }
    bool Modified() const { return m_modified; }
    // The question of every way the settings could go (Quit, the close box,
    // Open), asked when they are modified, with Yes and No. Yes saves: under
    // a new name, or into the current file where the wizard does so
    // (YesSavesToCurrentFile) and that file was written. True when the
    // settings may go (not modified, No, or Yes and the save worked); false
    // keeps them (the question closed without a button, a Save As cancelled,
    // a save that failed).
    bool AskSaveBeforeClosing();
    // File / Quit: the save question, then, once the settings may go, the
    // program ends with exit code 0.
    void Quit_Click();
    // File / Save: the current data file (also one a Save As chose and could
    // not write: Save tries it again), else Save As. True once written.
    bool Save_Click();
    // File / Save As: the name chosen becomes the current path, written or
    // not, and the file is written there. False when cancelled or failed.
    bool SaveAs_Click();
    // The "Open" dialog in the folder of the last data file opened or saved
    // (DataFileFolder); none when cancelled or reserved. The file opened
    // replaces the settings: the save question comes first, and no dialog
    // is offered while the settings are kept.
    std::optional<std::string> AskOpenName();

    // The board the link answers for, in the about box: its name and firmware.
    void ShowBoardVersion();

    // The window's visible state for scripted runs (@dump).
    virtual QJsonObject DumpState() { return {}; }
    // What every wizard's dump holds: caption, status and value lines,
    // pictures and help tip, slider, elements, tree, progress bar, and the
    // state of the given commands and menus.
    QJsonObject DumpFrameState(const std::vector<QAction*>& commands, const std::vector<QMenu*>& menus,
                               const WizardDumpOptions& options = {}) const;
    // The tree's nodes, each before its children.
    std::vector<QTreeWidgetItem*> NodesInOrder() const;
    // Where a tree node keeps its key.
    static constexpr int kNodeKeyRole = Qt::UserRole;

    // For scripted runs and tests: the element list's selected text ("" when none).
    std::string SelectedElementText() const;
    // The current data file ("" when none).
    const std::string& DataFilePath() const { return m_dataFilePath; }

    // ControllerEventSink: the data file the controller loaded becomes the
    // current one and names the window.
    void DataFileOpened(const std::string& path, const std::string& productName) override;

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
    QTimer* StatusBarRefreshTimer = nullptr;
    QTimer* PingTimer = nullptr;  // only in wizards that have one

    // The menus and items every wizard has (set by BuildMenus).
    QMenu* File = nullptr;
    QMenu* Edit = nullptr;
    QMenu* Options = nullptr;
    QMenu* View = nullptr;
    QMenu* Help = nullptr;
    QAction* Open = nullptr;
    QAction* Save = nullptr;
    QAction* SaveAs = nullptr;
    QAction* Quit = nullptr;
    QAction* Undo = nullptr;
    QAction* AdvancedView = nullptr;
    QAction* HelpContents = nullptr;
    QAction* HotKeys = nullptr;
    QAction* Version = nullptr;

protected:
    // Builds the menu bar from the wizard's tables; called once, by the
    // wizard's constructor.
    void BuildMenus(const std::vector<WizardMenu>& menus, const std::vector<WizardMenuItem>& items);
    // The View and Help items every wizard has, after the wizard's own;
    // contentsShortcut: the hot key of Help / Contents ("" for none).
    std::vector<WizardMenuItem> WithViewAndHelpItems(std::vector<WizardMenuItem> items,
                                                     const std::string& contentsShortcut);
    // The start of Init: binds controller, device and host, fills the
    // element list, sets up the tree and the status bar, hears the
    // controller's events and makes the data file to save into.
    void BindWizard(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
                    std::shared_ptr<IWizardHost> host);
    // The panels of the wizard's status bar, in order.
    virtual std::vector<WizardStatusPanel> StatusPanels() const;
    // Builds the status bar's panels, shows the link picture, hides the progress bar.
    virtual void SetUpStatusBar();
    // Adds the ping timer (interval 60000 ms, never enabled).
    void AddPingTimer();

    virtual void ListView1_ItemClick(QListWidgetItem* /*item*/) {}
    virtual void HScroll1_Change() {}
    // How the wizard writes its settings into the data file (set up for
    // writing at its path), under the busy pointer and the status "Saving
    // file <path> ..."; true once they are on disk (one SaveFile). A failure
    // is told by the frame, after this returns. By default the current
    // product and its registers; an error raised is logged and is a failure.
    virtual bool WriteDataFile(TindrelData& file);
    // After each save whose file could be set up for writing, once its
    // outcome was told (Wirelyn: the offer to keep the settings in the
    // boards' flash).
    virtual void SaveDone() {}
    // What the save question puts after its text ("?" in the Wirelyn wizard).
    virtual std::string SaveQuestionEnding() const { return {}; }
    // Whether Yes saves into the current data file once it was written
    // (Wirelyn), rather than under a new name (every wizard while the
    // current path was never written).
    virtual bool YesSavesToCurrentFile() const { return false; }
    // The name the Save As dialog proposes ("" for none).
    virtual std::string ProposedSaveName() const { return {}; }
    // The name last chosen in the Save As dialog ("" before the first).
    const std::string& LastSaveAsName() const { return lastSaveAsName_; }

    // The operator closes the window: the save question; false keeps it open.
    virtual bool QueryUnload() { return AskSaveBeforeClosing(); }
    // The window is closing (operator or program): release the device.
    virtual void ReleaseDevice() {}

    // Help and view commands; a wizard that differs overrides them.
    virtual void AdvancedView_Click();
    // The advanced view was opened as a secondary view: pass it the wizard's
    // enclosure and connector.
    virtual void AdvancedViewOpened() {}
    virtual void HelpContents_Click();
    virtual void HotKeys_Click();
    virtual void Version_Click();
    virtual void StatusBarRefreshTimer_Timer();

    void SetUpTree();
    // Runs a handler so that no exception leaves it: an unexpected error is
    // written to the error log and shown with its description.
    void Guarded(const std::function<void()>& handler);

    std::string ImagePath(const std::string& fileName) const;
    // An element's picture named by the init file (relative to the program's
    // folder); null when missing or outside Images/.
    QPixmap ElementPicture(const std::string& imageFilepath) const;
    std::string HelpFile() const;

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

    std::shared_ptr<IConfigController> m_controller;
    std::shared_ptr<IDevice> m_device;
    std::shared_ptr<IWizardHost> host_;
    // The data file saves go to, and its path ("" when none is current).
    std::unique_ptr<TindrelData> m_dataFile;
    std::string m_dataFilePath;
    // The settings differ from the data file (or none was saved).
    bool m_modified = false;
    // True while the wizard itself moves HScroll1: the change is shown, not written.
    bool m_updating = false;
    // Marks the slider's moves within its lifetime as the wizard's own.
    class ProgramMove {
    public:
        explicit ProgramMove(WizardFrame& frame) : frame_(frame), was_(frame.m_updating) { frame.m_updating = true; }
        ~ProgramMove() { frame_.m_updating = was_; }
        ProgramMove(const ProgramMove&) = delete;
        ProgramMove& operator=(const ProgramMove&) = delete;

    private:
        WizardFrame& frame_;
        bool was_;
    };
    std::string formName_;
    std::string programFolder_;

private:
    // Writes the current data file (started for writing when it is not yet)
    // and tells the outcome: the status and, on failure, the box with the
    // system's reason and the advice. True once on disk.
    bool WriteCurrentFile(const std::string& advice, const char* command);

    void BuildControls();
    void BuildPanels(const std::vector<WizardStatusPanel>& specs);
    void FitValuePanel();

    struct ImageEntry {
        std::string key;
        std::string tag;
        QPixmap picture;
    };
    std::vector<ImageEntry> imageList1_;  // ImageList1
    std::vector<std::pair<std::string, QLabel*>> panels_;
    std::string connectedPicture_;
    std::string helpTipFile_;
    std::string elementPictureName_;
    std::string productPictureName_;
    std::function<void()> onUnload_;
    bool unloaded_ = false;
    bool undoingAfterFailure_ = false;
    // The name last chosen in the Save As dialog.
    std::string lastSaveAsName_;
    // The path a Save As chose and could not write, while it is current.
    std::string unwrittenPath_;
    // The controller whose events the window hears (BindWizard).
    IConfigController* subscribedController_ = nullptr;
};

} // namespace tdl
