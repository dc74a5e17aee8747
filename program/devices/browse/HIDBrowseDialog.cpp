/*
 * Runs the choice of one device text as a chain of control handlers. Show resets the state, lets
 * Form_Load end an empty list, and turns the picker's answer into a double-click or a cancel.
 */
#include "devices/browse/HIDBrowseDialog.h"

#include <optional>

#include "ui/Ui.h"

namespace tdl {

void HIDBrowseDialog::AddDeviceName(const std::string& name) { names_.push_back(name); }

void HIDBrowseDialog::Show() {
    visible_ = true;
    cancelPressed_ = false;
    Form_Load();
    // Form_Load has already cancelled an empty list.
    if (!visible_) return;
    const std::optional<std::size_t> row = plat::Ui().PickItem("", "", names_);
    // No row, or one outside the list, counts as a cancel.
    if (row && *row < names_.size())
        List1_DblClick(static_cast<int>(*row));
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
