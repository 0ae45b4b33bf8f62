// "AI Settings": the boxes a stored permission shows, the states clicks
// leave, and the values OK stores.
#include "constants.h"
#include "frmaisettings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

namespace {

// What the tests read from one permission kind: whether its kind box is checked, and whether its
// ask box is checked and enabled.
struct TBoxes
{
    bool Kind, Ask, AskEnabled;
};

// Saves the four permission globals and AIEnableTools, starts each test with every permission at 1
// and tools on, and restores them afterwards. ToolsSwitched is cleared because a test's lambda
// captures a local variable.
class AISettingsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stored in the order browse, read, search, write, which matches Set's parameters in
        // TearDown.
        FOld = {AIToolsBrowsePermission, AIToolsReadPermission, AIToolsSearchPermission, AIToolsWritePermission};
        FOldOn = AIEnableTools;
        Set(1, 1, 1, 1, true);
    }
    void TearDown() override
    {
        Set(FOld[0], FOld[1], FOld[2], FOld[3], FOldOn);
        TfmAISettings::ToolsSwitched = nullptr;
    }
    static void Set(int List, int Read, int Search, int Write, bool On)
    {
        AIToolsBrowsePermission = List;
        AIToolsReadPermission = Read;
        AIToolsSearchPermission = Search;
        AIToolsWritePermission = Write;
        AIEnableTools = On;
    }
    static TBoxes Boxes(const QCheckBox *Kind, const QCheckBox *Ask)
    {
        return {Kind->isChecked(), Ask->isChecked(), Ask->isEnabled()};
    }
    std::vector<int> FOld;
    bool FOldOn = true;
};

// Maps a stored browse/search value to the boxes shown and to the value saved on OK. 0 shows
// everything off with ask disabled and saves 0. 1 shows kind and ask checked and saves 1. 2 shows
// kind checked and ask unchecked but enabled, and saves 2. 3 and -4 look like 1 and save as 1.
TEST_F(AISettingsDialog, StoredValuesShowAndSaveBack)
{
    struct Row
    {
        int Stored;
        TBoxes Shown;
        int Saved;
    } rows[] = {
        {0, {false, false, false}, 0},
        {1, {true, true, true}, 1},
        {2, {true, false, true}, 2},
        {3, {true, true, true}, 1}, // shown as designed, saved as asking
        {-4, {true, true, true}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Stored);
        // Browse and search both take the row's value. Read and write stay 1, so the read check
        // below shows that saving leaves other kinds as they were.
        Set(row.Stored, 1, row.Stored, 1, true);
        // The dialog reads the globals when it is constructed, so it is built after Set in each
        // pass.
        TfmAISettings d;
        const TBoxes b = Boxes(d.chkListFiles, d.chkListFilesAsk);
        EXPECT_EQ(b.Kind, row.Shown.Kind);
        EXPECT_EQ(b.Ask, row.Shown.Ask);
        EXPECT_EQ(b.AskEnabled, row.Shown.AskEnabled);
        EXPECT_TRUE(d.gbPermissions->isEnabled());
        // A real mouse click on OK, which must accept the dialog and write the globals.
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(AIToolsBrowsePermission, row.Saved);
        EXPECT_EQ(AIToolsSearchPermission, row.Saved);
        EXPECT_EQ(AIToolsReadPermission, 1);
    }
}

TEST_F(AISettingsDialog, DisablingGreysTheBoxesButKeepsTheirValues)
{
    // Browse 2, read 0, search 1, write 2: one of each displayed state, so the values that survive
    // disabling can be told apart.
    Set(2, 0, 1, 2, true);
    bool switched = false;
    // Records the argument of the switch callback. True is expected, because the tools are being
    // disabled.
    TfmAISettings::ToolsSwitched = [&](bool Disabled) { switched = Disabled; };
    TfmAISettings d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("AI Settings"));
    // Disabling greys the group and its boxes, but OK must still store each permission unchanged
    // alongside AIEnableTools false.
    d.chkDisableAITools->click();
    EXPECT_FALSE(d.gbPermissions->isEnabled());
    for (QCheckBox *b : {d.chkListFiles, d.chkReadFiles, d.chkListFilesAsk, d.chkWriteFilesAsk})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    d.btnOKClick();
    EXPECT_FALSE(AIEnableTools);
    EXPECT_TRUE(switched);
    EXPECT_EQ(AIToolsBrowsePermission, 2);
    EXPECT_EQ(AIToolsReadPermission, 0);
    EXPECT_EQ(AIToolsSearchPermission, 1);
    EXPECT_EQ(AIToolsWritePermission, 2);

    // Switched back on, only checked kinds enable their ask boxes.
    TfmAISettings again;
    // A new dialog reads AIEnableTools false, so its disable box starts checked.
    EXPECT_TRUE(again.chkDisableAITools->isChecked());
    again.chkDisableAITools->click();
    EXPECT_TRUE(again.gbPermissions->isEnabled());
    // Read is stored as 0, so its kind box is unchecked and its ask box stays disabled. Browse is
    // 2, a checked kind, so its ask box is enabled.
    EXPECT_FALSE(again.chkReadFilesAsk->isEnabled());
    EXPECT_TRUE(again.chkListFilesAsk->isEnabled());
    again.btnOKClick();
    EXPECT_TRUE(AIEnableTools);
}

// Starts from every permission at 1. The first click unchecks the read kind, which clears and
// disables its ask box. The second click rechecks it.
TEST_F(AISettingsDialog, RecheckingAKindAsksAgain)
{
    TfmAISettings d;
    d.chkReadFiles->click();
    EXPECT_EQ(Boxes(d.chkReadFiles, d.chkReadFilesAsk).Ask, false);
    EXPECT_FALSE(d.chkReadFilesAsk->isEnabled());
    d.chkReadFiles->click();
    EXPECT_TRUE(d.chkReadFilesAsk->isEnabled());
    // Allowing without asking is never switched on unseen.
    EXPECT_TRUE(d.chkReadFilesAsk->isChecked());
    // The write ask box starts checked (1), so this click unchecks it and OK saves write as 2.
    // Read is back at 1 after the two clicks.
    d.chkWriteFilesAsk->click();
    d.btnOKClick();
    EXPECT_EQ(AIToolsReadPermission, 1);
    EXPECT_EQ(AIToolsWritePermission, 2);
}

// Changes made and then cancelled: the result is Rejected and the search permission and
// AIEnableTools keep their stored values.
TEST_F(AISettingsDialog, CancelChangesNothing)
{
    TfmAISettings d;
    d.chkSearchFiles->click();
    d.chkDisableAITools->click();
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(AIToolsSearchPermission, 1);
    EXPECT_TRUE(AIEnableTools);
}

} // namespace
