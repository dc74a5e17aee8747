/*
 * Shows a unit-test run as it happens and lets the user open the report it leaves. Lines come in
 * through AddReportLine, which appends, scrolls, steps the bar and repaints in one call. The bar
 * and the file button stay hidden until SetProgressRange and SetFileLink are called. A press on
 * the file button goes through a replaceable launcher, LaunchTextViewer by default, which maps the
 * path to this machine and leaves the rest to the desktop.
 */
#include "selftest/UT_Output.h"

#include "paths/DrivePath.h"
#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"
#include "ui/UiTranscript.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tdl {

namespace {
// Lines the list shows at once; from the next one on it scrolls.
constexpr int kVisibleLines = 8;
constexpr const char* kEditor = "notepad ";
} // namespace

void LaunchTextViewer(const std::string& commandLine) {
    // Written ahead of the scripted check, so the transcript has the command even when nothing is
    // opened.
    plat::UiTranscript::FromEnvironment()->Write("shell", "", commandLine, "");
    if (std::dynamic_pointer_cast<plat::ScriptedUiService>(plat::CurrentUiService())) return;
    std::string path = commandLine;
    // Cuts the prefix only at the very start: "notepad c:\Tindrel_UT.txt" becomes
    // "c:\Tindrel_UT.txt", and any other text is taken whole as a path.
    if (path.rfind(kEditor, 0) == 0) path.erase(0, std::string(kEditor).size());
    try {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(plat::DrivePath::Map(path).string())));
    } catch (const std::exception&) {
        // Nothing to show: the path has no place on this machine.
    }
}

UT_Output::UT_Output(QWidget* parent) : QWidget(parent), launcher_(LaunchTextViewer) {
    setObjectName("UT_Output");
    setWindowTitle("Unit Test Output");
    LST_Output = new QListWidget(this);
    LST_Output->setObjectName("LST_Output");
    LST_Output->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    LST_Output->setMinimumSize(520, 9 * 18);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    BTN_OpenFile = new QPushButton("Open File", this);
    BTN_OpenFile->setObjectName("BTN_OpenFile");
    Close = new QPushButton("Close", this);
    Close->setObjectName("Close");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BTN_OpenFile);
    buttons->addStretch();
    buttons->addWidget(Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LST_Output);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);

    connect(BTN_OpenFile, &QPushButton::clicked, this, [this] { BTN_OpenFile_Click(); });
    connect(Close, &QPushButton::clicked, this, [this] { Close_Click(); });

    // Form_Load: no range and no report file yet.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    // Qt draws a bar whose minimum and maximum are both 0 as a busy indicator, so it stays hidden
    // until it has a real range.
    ProgressBar1->hide();
    BTN_OpenFile->hide();
}

void UT_Output::SetProgressRange(int32_t maximum, int32_t minimum) {
    progressMaximum_ = maximum;
    progressMinimum_ = minimum;
    progressValue_ = minimum;
    // Keeps the lower bound at or below the maximum: with maximum 3 and minimum 5 the bar gets 3
    // to 3, where Qt would otherwise make 5 the only value.
    ProgressBar1->setRange(std::min(minimum, maximum), maximum);
    ProgressBar1->setValue(minimum);
    ProgressBar1->show();
}

void UT_Output::SetFileLink(const std::string& path) {
    fileLink_ = path;
    BTN_OpenFile->show();
}

void UT_Output::AddReportLine(const std::string& line) {
    LST_Output->addItem(QString::fromStdString(line));
    if (LST_Output->count() > kVisibleLines) {
        // The ninth line makes the index 1, so rows 1 to 8 are in view.
        ++topIndex_;
        if (QListWidgetItem* top = LST_Output->item(topIndex_))
            LST_Output->scrollToItem(top, QAbstractItemView::PositionAtTop);
    }
    AdvanceProgress(1);
    repaint();
}

void UT_Output::AdvanceProgress(int32_t steps) {
    // Added in 64 bits so that the sum cannot wrap. A step that would pass the maximum is dropped
    // whole, not shortened: at 9 of 10, a step of 2 leaves 9. Before SetProgressRange the maximum
    // is 0, so lines added earlier do not move the bar.
    if (static_cast<int64_t>(progressValue_) + steps > progressMaximum_) return;
    progressValue_ += steps;
    ProgressBar1->setValue(progressValue_);
}

void UT_Output::BTN_OpenFile_Click() {
    // Calling an empty std::function throws, and SetLauncher may have stored one.
    if (fileLink_.empty() || !launcher_) return;
    launcher_(kEditor + fileLink_);
}

void UT_Output::Close_Click() { close(); }

} // namespace tdl
