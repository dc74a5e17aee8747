#include "browse/HIDBrowseDialog.h"

namespace tdl {

namespace {
HIDBrowseDialog::Picker& ThePicker() {
    static HIDBrowseDialog::Picker picker;
    return picker;
}
HIDBrowseDialog::Messenger& TheMessenger() {
    static HIDBrowseDialog::Messenger messenger;
    return messenger;
}
} // namespace

void HIDBrowseDialog::SetPicker(Picker picker) { ThePicker() = std::move(picker); }

void HIDBrowseDialog::SetMessenger(Messenger messenger) { TheMessenger() = std::move(messenger); }

void HIDBrowseDialog::ShowMessage(const std::string& text) {
    if (TheMessenger()) TheMessenger()(text);
}

void HIDBrowseDialog::AddDeviceName(const std::string& name) { names_.push_back(name); }

void HIDBrowseDialog::Show() {
    visible_ = true;
    cancelPressed_ = false;
    Form_Load();
    if (!visible_) return;
    const int row = ThePicker() ? ThePicker()(names_) : -1;
    if (row >= 0 && row < static_cast<int>(names_.size()))
        List1_DblClick(row);
    else
        CancelButton_Click();
}

void HIDBrowseDialog::Form_Load() {
    if (names_.empty()) {
        CancelButton_Click();
        return;
    }
    selectedDevice_.clear();
}

void HIDBrowseDialog::List1_Click(int row) {
    if (row >= 0 && row < static_cast<int>(names_.size())) selectedDevice_ = names_[row];
}

void HIDBrowseDialog::List1_DblClick(int row) {
    List1_Click(row);
    OKButton_Click();
}

void HIDBrowseDialog::OKButton_Click() { visible_ = false; }

void HIDBrowseDialog::CancelButton_Click() {
    selectedDevice_.clear();
    cancelPressed_ = true;
    visible_ = false;
}

} // namespace tdl
