#pragma once
// The small modal chooser in which the operator picks one device out of a
// list of device texts (HID paths, enclosure entries, demo entries). The
// caller adds the texts, shows the dialog and reads the choice; a cancel
// leaves SelectedDevice() "" and CancelPressed() true. The texts are kept: a
// dialog shown again lists everything added so far.
//
// The list goes before the operator through the UI service's picker, so a
// scripted run picks a device by its text without a window.
#include <string>
#include <vector>

namespace tdl {

class HIDBrowseDialog {
public:
    const std::string& SelectedDevice() const { return selectedDevice_; }
    void AddDeviceName(const std::string& name);
    const std::vector<std::string>& DeviceNames() const { return names_; }

    // Modal show; returns when OK or Cancel ends it. With no texts it ends at
    // once as cancelled, without a prompt.
    void Show();
    bool CancelPressed() const { return cancelPressed_; }

    // What the window's controls do.
    void Form_Load();
    void List1_Click(int row);
    void List1_DblClick(int row);
    void OKButton_Click();
    void CancelButton_Click();

private:
    std::vector<std::string> names_;
    std::string selectedDevice_;
    bool cancelPressed_ = false;
    bool visible_ = false;
};

} // namespace tdl
