#include <gtest/gtest.h>

#include "browse/HIDBrowseDialog.h"

using tdl::HIDBrowseDialog;

namespace {
struct PickerGuard {
    ~PickerGuard() { HIDBrowseDialog::SetPicker(nullptr); }
};
} // namespace

TEST(HIDBrowseDialog, AnEmptyListEndsAtOnceAsCancelled) {
    PickerGuard guard;
    bool asked = false;
    HIDBrowseDialog::SetPicker([&](const std::vector<std::string>&) {
        asked = true;
        return 0;
    });
    HIDBrowseDialog dialog;
    dialog.Show();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(dialog.CancelPressed());
    EXPECT_EQ(dialog.SelectedDevice(), "");
}

TEST(HIDBrowseDialog, PickingARowSelectsItsText) {
    PickerGuard guard;
    std::vector<std::string> shown;
    HIDBrowseDialog::SetPicker([&](const std::vector<std::string>& names) {
        shown = names;
        return 1;
    });
    HIDBrowseDialog dialog;
    dialog.AddDeviceName("A");
    dialog.AddDeviceName("B");
    dialog.Show();
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(dialog.CancelPressed());
    EXPECT_EQ(dialog.SelectedDevice(), "B");

    // Shown again, it lists everything added so far; a cancel clears the choice.
    dialog.AddDeviceName("C");
    HIDBrowseDialog::SetPicker([&](const std::vector<std::string>& names) {
        shown = names;
        return -1;
    });
    dialog.Show();
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_TRUE(dialog.CancelPressed());
    EXPECT_EQ(dialog.SelectedDevice(), "");
}

TEST(HIDBrowseDialog, ControlsActAsTheWindowDoes) {
    HIDBrowseDialog dialog;
    dialog.AddDeviceName("A");
    dialog.AddDeviceName("B");
    dialog.Form_Load();
    EXPECT_EQ(dialog.SelectedDevice(), "");
    dialog.List1_Click(0);
    EXPECT_EQ(dialog.SelectedDevice(), "A");
    dialog.List1_Click(7); // no such row
    EXPECT_EQ(dialog.SelectedDevice(), "A");
    dialog.List1_DblClick(1);
    EXPECT_EQ(dialog.SelectedDevice(), "B");
    EXPECT_FALSE(dialog.CancelPressed());
    dialog.CancelButton_Click();
    EXPECT_EQ(dialog.SelectedDevice(), "");
    EXPECT_TRUE(dialog.CancelPressed());
}
