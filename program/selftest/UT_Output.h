#pragma once
// The window in which a unit-test run is watched: the report lines
// (LST_Output), a progress bar (ProgressBar1), a button that shows the report
// file in a text editor (BTN_OpenFile) and a close button (Close).
// GUI thread only.
#include "selftest/IReportWindow.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QListWidget;
class QProgressBar;
class QPushButton;

namespace tdl {

class UT_Output : public QWidget, public IReportWindow {
    Q_OBJECT
public:
    // Starts a command line such as "notepad c:\Tindrel_UT.txt".
    using Launcher = std::function<void(const std::string& commandLine)>;

    explicit UT_Output(QWidget* parent = nullptr);

    // The bar's maximum becomes the first, its minimum and value the second;
    // the bar is shown.
    void SetProgressRange(int32_t maximum, int32_t minimum);
    // Keeps the report path and shows BTN_OpenFile.
    void SetFileLink(const std::string& path);
    // Appends the line, keeps the newest lines in view, advances the bar by
    // one (never past its maximum) and repaints.
    void AddReportLine(const std::string& line) override;

    // The first line in view: moves down one per line from the ninth on.
    int TopIndex() const { return topIndex_; }
    const std::string& FileLink() const { return fileLink_; }
    // Tests and scripted runs put their own launcher here.
    void SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

    QListWidget* LST_Output = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BTN_OpenFile = nullptr;
    QPushButton* Close = nullptr;

private:
    void BTN_OpenFile_Click();
    void Close_Click();
    void AdvanceProgress(int32_t steps);

    std::string fileLink_;
    int topIndex_ = 0;
    int32_t progressMaximum_ = 0;
    int32_t progressMinimum_ = 0;
    int32_t progressValue_ = 0;
    Launcher launcher_;
};

// Shows a text file as "notepad <path>" would: the desktop's editor for the
// file behind the path ("c:\..." through the drive root). A scripted run opens
// nothing and records the command line in the UI transcript ("shell").
void LaunchTextViewer(const std::string& commandLine);

} // namespace tdl
