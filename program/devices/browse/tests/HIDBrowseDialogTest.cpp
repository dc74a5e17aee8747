/*
 * Checks the device chooser in two ways: through Show with scripted picker answers, where the
 * transcript proves what was offered, and through direct calls of the control handlers. An empty
 * list, a pick, a cancel and a row out of range are covered.
 */
#include <gtest/gtest.h>

#include "devices/testing/ScriptedUi.h"
#include "devices/browse/HIDBrowseDialog.h"

using tdl::HIDBrowseDialog;
using tdl::testing::ScriptedUi;

TEST(HIDBrowseDialog, AnEmptyListEndsAtOnceAsCancelled) {
    ScriptedUi ui({});
    HIDBrowseDialog dialog;
    dialog.Show();
    EXPECT_TRUE(dialog.CancelPressed());
    EXPECT_EQ(dialog.SelectedDevice(), "");
    EXPECT_TRUE(ui.Transcript().empty()) << "no prompt for an empty list";
    EXPECT_EQ(ui.ExitCode(), -1);
}

TEST(HIDBrowseDialog, PickingARowSelectsItsText) {
    // One answer for each Show: "B" picks the second row, the empty answer cancels the second
    // showing.
    ScriptedUi ui({"B", ""});
    HIDBrowseDialog dialog;
    dialog.AddDeviceName("A");
    dialog.AddDeviceName("B");
    dialog.Show();
    EXPECT_FALSE(dialog.CancelPressed());
    EXPECT_EQ(dialog.SelectedDevice(), "B");

    // Shown again, it lists everything added so far; a cancel clears the choice.
    dialog.AddDeviceName("C");
    dialog.Show();
    EXPECT_TRUE(dialog.CancelPressed());
    EXPECT_EQ(dialog.SelectedDevice(), "");

    const auto transcript = ui.Transcript();
    ASSERT_EQ(transcript.size(), 2u);
    EXPECT_EQ(transcript[0][0], "pick");
    EXPECT_EQ(transcript[0][2], "\nA\nB");
    EXPECT_EQ(transcript[0][3], "B");
    // "C" joins the earlier texts, which shows that neither a pick nor a cancel empties the list.
    EXPECT_EQ(transcript[1][2], "\nA\nB\nC");
    EXPECT_EQ(transcript[1][3], "");
}

TEST(HIDBrowseDialog, ControlsActAsTheWindowDoes) {
    // No scripted UI is needed, since these handlers never call the picker.
    HIDBrowseDialog dialog;
    dialog.AddDeviceName("A");
    dialog.AddDeviceName("B");
    dialog.Form_Load();
    EXPECT_EQ(dialog.SelectedDevice(), "");
    dialog.List1_Click(0);
    EXPECT_EQ(dialog.SelectedDevice(), "A");
    dialog.List1_Click(7); // no such row
    EXPECT_EQ(dialog.SelectedDevice(), "A");
    // A double-click both selects the row and accepts it, so no OK click follows.
    dialog.List1_DblClick(1);
    EXPECT_EQ(dialog.SelectedDevice(), "B");
    EXPECT_FALSE(dialog.CancelPressed());
    dialog.CancelButton_Click();
    EXPECT_EQ(dialog.SelectedDevice(), "");
    EXPECT_TRUE(dialog.CancelPressed());
}
