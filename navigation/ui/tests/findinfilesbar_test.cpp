// The docked find-in-files bar in a main window's search panel: its layout
// rules (resize, scroll bar, panel height), the history drop-downs while
// typing, the saved-search button and the side toolbar.
#include "findbar.h"
#include "findinfileswindow.h"
#include "findwindow.h"
#include "popuppanel.h"

#include "constants.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The fixture builds a main window with a bottom dock named "dockPanelSearch". It creates a
// TfmFind, whose store holds saved searches, and a TfmFindInFiles window whose flat bar fills the
// dock. FindDocked and SettingsFolder are restored afterwards.
struct FindInFilesBar : ::testing::Test
{
    QTemporaryDir Dir;
    QString SavedSettings = SettingsFolder;
    // This captures the global at construction, before SetUp forces it to true.
    bool SavedDocked = FindDocked;
    QMainWindow Main;
    QDockWidget *Dock = nullptr;
    std::unique_ptr<TfmFind> Find;
    std::unique_ptr<TfmFindInFiles> Window;
    TfmFindInFilesFlat *Bar = nullptr;

    void SetUp() override
    {
        SettingsFolder = Dir.path() + QLatin1Char('/');
        FindDocked = true;
        Main.setCentralWidget(new QWidget);
        Dock = new QDockWidget(QStringLiteral("Search"), &Main);
        Dock->setObjectName(QStringLiteral("dockPanelSearch"));
        Main.addDockWidget(Qt::BottomDockWidgetArea, Dock);
        Find = std::make_unique<TfmFind>(&Main);
        Window = std::make_unique<TfmFindInFiles>(&Main);
        Bar = new TfmFindInFilesFlat(*Window, Dock);
        // The window is linked to its bar both ways, and the bar becomes the dock's content.
        Window->Bar = Bar;
        Dock->setWidget(Bar);
        Main.resize(1200, 700);
        Main.show();
        // Every test starts from the single-line replace layout.
        Bar->ApplyLayout(TSearchDialogLayout::sdlSingleReplace);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
        QTest::qWait(100);
    }
    void TearDown() override
    {
        // The windows are destroyed in the reverse order of creation, before the globals are
        // restored.
        Window.reset();
        Find.reset();
        SettingsFolder = SavedSettings;
        FindDocked = SavedDocked;
    }
    // A 96-dpi pixel value is converted to the bar's DPI and rounded.
    int Scaled(int Px) const { return qRound(Px * Bar->logicalDpiY() / 96.0); }
    void Resize(int Px)
    {
        Bar->resize(Bar->width(), Scaled(Px));
        // Processing events lets the resize reach the bar's layout switch before the checks. It
        // does not wait for the timers that Settle covers.
        QCoreApplication::processEvents();
    }
    // Lets the deferred adjustments (1 ms and 50 ms timers) run.
    void Settle() { QTest::qWait(150); }
};

} // namespace

TEST_F(FindInFilesBar, TheHeightSwitchesLayoutsAndTheMemoKeepsItsLines)
{
    Bar->edFind->setText(QStringLiteral("a"));
    const struct {
        int Height;
        bool Multi;
    } steps[] = {{125, false}, {135, true}, {112, true}, {105, false}, {131, true}};
    for (const auto &s : steps) {
        Resize(s.Height);
        EXPECT_EQ(Bar->MultiLine(), s.Multi) << s.Height;
        EXPECT_EQ(Bar->edFind2->isVisibleTo(Bar), s.Multi) << s.Height;
        EXPECT_EQ(Bar->edFind->isVisibleTo(Bar), !s.Multi) << s.Height;
    }
    // a CR LF b: the single-line box shows a; the memo keeps both lines
    // because its first line equals the box's text.
    Bar->edFind2->setPlainText(QStringLiteral("a\r\nb"));
    Resize(100);
    // Back in single-line, the box shows only "a".
    EXPECT_EQ(Bar->edFind->text(), QStringLiteral("a"));
    Resize(140);
    // The memo comes back with "\n" line breaks, so the CR LF is not kept.
    EXPECT_EQ(Bar->edFind2->toPlainText(), QStringLiteral("a\nb"));
    // A box with another first line replaces the memo's text.
    Resize(100);
    Bar->edFind->setText(QStringLiteral("c"));
    Resize(140);
    EXPECT_EQ(Bar->edFind2->toPlainText(), QStringLiteral("c"));
}

TEST_F(FindInFilesBar, ANarrowBarScrollsAndThePanelGrowsByTheScrollBarOnce)
{
    // Settling first lets the deferred adjustments from SetUp finish before the ideal height is
    // read. A 3 px tolerance is allowed.
    Settle();
    const int ideal = Bar->IdealHeight();
    EXPECT_NEAR(Bar->height(), ideal, 3);
    QScrollBar *horizontal = Bar->Scroller->horizontalScrollBar();
    EXPECT_FALSE(horizontal->isVisible());

    // 600 px is narrower than the container's least width (at least 730 px scaled), so the
    // horizontal bar must appear.
    Main.resize(600, 700);
    Settle();
    EXPECT_TRUE(horizontal->isVisible());
    EXPECT_GE(Bar->MainContainerPanel->width(), Scaled(730));
    // The panel grows by exactly the scroll bar's size hint, and the single-line layout stays.
    EXPECT_EQ(Bar->FScrollbarsAddedHeight, horizontal->sizeHint().height());
    EXPECT_NEAR(Bar->height(), ideal + Bar->FScrollbarsAddedHeight, 3);
    EXPECT_FALSE(Bar->MultiLine());
    // Once: another narrowing adds nothing more.
    Main.resize(580, 700);
    Settle();
    EXPECT_NEAR(Bar->height(), ideal + Bar->FScrollbarsAddedHeight, 3);

    Main.resize(1200, 700);
    Settle();
    // Wide again, the scroll bar, the added height and the extra panel height all go away.
    EXPECT_FALSE(horizontal->isVisible());
    EXPECT_EQ(Bar->FScrollbarsAddedHeight, 0);
    EXPECT_NEAR(Bar->height(), ideal, 3);
}

TEST_F(FindInFilesBar, TypingRollsTheHistoryDownFilteredAndAChoiceFillsTheBox)
{
    // "al" matches "alpha" and "Alps" but not "beta", so case is ignored when filtering.
    Window->FindHistory = {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("Alps")};
    Window->ReplaceHistory = {QStringLiteral("one"), QStringLiteral("two")};
    Main.activateWindow();
    Bar->edFind->setFocus();
    QTest::keyClicks(Bar->edFind, QStringLiteral("al"));
    ASSERT_TRUE(Window->popFind->isVisible());
    EXPECT_EQ(Window->popFind->ListBox()->count(), 2); // alpha, Alps
    // Escape closes the list and keeps the typed text.
    QTest::keyClick(Window->popFind, Qt::Key_Escape);
    EXPECT_FALSE(Window->popFind->isVisible());
    EXPECT_EQ(Bar->edFind->text(), QStringLiteral("al"));

    // Down arrow: the whole history; the choice becomes the box's text.
    Bar->edFind->setFocus();
    // The down arrow opens the list with all three entries, unfiltered.
    QTest::keyClick(Bar->edFind, Qt::Key_Down);
    ASSERT_TRUE(Window->popFind->isVisible());
    EXPECT_EQ(Window->popFind->ListBox()->count(), 3);
    Window->popFind->ListBox()->setCurrentRow(1);
    // Return on row 1 puts "beta" in the box and closes the list.
    QTest::keyClick(Window->popFind, Qt::Key_Return);
    EXPECT_EQ(Bar->edFind->text(), QStringLiteral("beta"));
    EXPECT_FALSE(Window->popFind->isVisible());

    // The replace box rolls the replace history; a text set by the program
    // rolls nothing.
    Bar->edReplace->setFocus();
    // The replace box rolls its own history: "t" leaves only "two" of "one" and "two".
    QTest::keyClicks(Bar->edReplace, QStringLiteral("t"));
    ASSERT_TRUE(Window->popReplace->isVisible());
    EXPECT_EQ(Window->popReplace->ListBox()->count(), 1);
    QTest::keyClick(Window->popReplace, Qt::Key_Escape);
    // While FlagLockDropDown is set, the program's own setText must not open the find list.
    Window->FlagLockDropDown = true;
    Bar->edFind->setFocus();
    Bar->edFind->setText(QStringLiteral("alp"));
    Window->FlagLockDropDown = false;
    EXPECT_FALSE(Window->popFind->isVisible());
}

TEST_F(FindInFilesBar, TheSavedSearchButtonSavesTheBarsSearchAndLoadsItBack)
{
    // The name prompt is replaced for the save and restored immediately.
    const auto ask = TfmFind::AskSearchName;
    TfmFind::AskSearchName = [](QWidget *, QString &Name) {
        Name = QStringLiteral("mine");
        return true;
    };
    Bar->edFind->setText(QStringLiteral("needle"));
    Bar->edReplace->setText(QStringLiteral("pin"));
    Bar->cbRegEx->setChecked(true);
    Bar->miSaveSearch->trigger();
    TfmFind::AskSearchName = ask;
    // The finds are reloaded from the store's file. The bar saves through the TfmFind's store,
    // which is why the fixture creates one.
    Find->Store.LoadAllFinds();
    ASSERT_EQ(Find->Store.SavedFinds.size(), 1);
    EXPECT_EQ(Find->Store.SavedFinds[0].FindVal, QStringLiteral("needle"));
    EXPECT_TRUE(Find->Store.SavedFinds[0].HasReplace);
    EXPECT_EQ(Find->Store.SavedFinds[0].ReplaceVal, QStringLiteral("pin"));

    // Chosen from the menu, it comes back into the bar's boxes and options.
    Bar->edFind->clear();
    Bar->edReplace->clear();
    Bar->cbRegEx->setChecked(false);
    QAction *saved = nullptr;
    // Saved searches appear in the bar's popup menu under their names.
    for (QAction *a : Bar->PopupMenu->actions())
        if (a->text() == QStringLiteral("mine"))
            saved = a;
    ASSERT_NE(saved, nullptr);
    saved->trigger();
    EXPECT_EQ(Bar->edFind->text(), QStringLiteral("needle"));
    EXPECT_EQ(Bar->edReplace->text(), QStringLiteral("pin"));
    EXPECT_TRUE(Bar->cbRegEx->isChecked());
    // Find may stay disabled only when the directory box is empty, so either state is accepted.
    EXPECT_TRUE(Bar->btnFind->isEnabled() || Bar->edDirectory->currentText().isEmpty());
}

TEST_F(FindInFilesBar, TheSideToolbarRunsTheDocumentsFindWithTheBarsTexts)
{
    // A find bar for documents shares the dock, so the side toolbar has a bar to pass its texts
    // to.
    auto *findBar = new TfmFindFlat(*Find, Dock);
    Find->Bar = findBar;
    QList<bool> ran;
    bool quietWhileRunning = false;
    // The hook records whether each run was a replace, and the documents bar's flag as it stood
    // during the run.
    Bar->RunFindCommand = [&](bool Replace) {
        ran << Replace;
        quietWhileRunning = findBar->DoNotInitializeSearchField;
    };
    int replaceInFiles = 0;
    // The hook checks that the bar's flag is set during the run and that the window already holds
    // the bar's find text.
    Bar->RunReplaceInFilesCommand = [&] {
        ++replaceInFiles;
        EXPECT_TRUE(Bar->DoNotInitializeSearchField);
        // The window received the bar's state first.
        EXPECT_EQ(Window->edFind->text(), QStringLiteral("needle"));
    };
    Bar->edFind->setText(QStringLiteral("needle"));
    Bar->edReplace->setText(QStringLiteral("pin"));
    EXPECT_EQ(Bar->tbFind->text(), QStringLiteral("Find"));
    EXPECT_EQ(Bar->tbReplace->text(), QStringLiteral("Replace"));
    EXPECT_EQ(Bar->tbReplaceInFiles->text(), QStringLiteral("Replace in Files"));
    // The Replace in Files button starts out checked.
    EXPECT_TRUE(Bar->tbReplaceInFiles->isChecked());

    // Replace runs the documents command with Replace true. The flag is set only while the command
    // runs and is cleared afterwards. The documents bar receives the find text in both its box and
    // its memo, plus the replace text.
    Bar->tbReplace->trigger();
    EXPECT_EQ(ran, QList<bool>{true});
    EXPECT_TRUE(quietWhileRunning);
    EXPECT_FALSE(findBar->DoNotInitializeSearchField);
    EXPECT_EQ(findBar->edFind->text(), QStringLiteral("needle"));
    EXPECT_EQ(findBar->edFind2->toPlainText(), QStringLiteral("needle"));
    EXPECT_EQ(findBar->edReplace->text(), QStringLiteral("pin"));
    Bar->tbFind->trigger();
    EXPECT_EQ(ran, (QList<bool>{true, false}));

    // Triggering the checked button runs the hook once, clears the flag afterwards and leaves the
    // button checked.
    Bar->tbReplaceInFiles->trigger();
    EXPECT_EQ(replaceInFiles, 1);
    EXPECT_FALSE(Bar->DoNotInitializeSearchField);
    EXPECT_TRUE(Bar->tbReplaceInFiles->isChecked());
}
