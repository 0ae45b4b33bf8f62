// The find window and the docked find bar as widgets, over a document held
// in memory: keys, layouts, undocking and the saved-search menu.
#include "findbar.h"
#include "findwindow.h"
#include "replacepromptform.h"
#include "savedsearchesform.h"

#include "constants.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

namespace {

// One document of single-line text; positions are flat offsets.
class TLineDoc : public IFindEditor, public IFindDocuments
{
public:
    // The line gets CR LF appended, so the fixture's "ab ab ab" reads back from Text() as "ab ab
    // ab\r\n", ten characters. The empty-search test compares against exactly that.
    explicit TLineDoc(const QString &Line) : FText(Line + QStringLiteral("\r\n")) {}
    const QString &Text() override { return FText; }
    int Caret() const override { return FCaret; }
    // Moving the caret collapses the selection onto it: start becomes Pos and length 0. A
    // following forward search therefore starts at Pos.
    void SetCaret(int Pos) override { FCaret = FSelStart = Pos, FSelLength = 0; }
    int SelStart() const override { return FSelStart; }
    int SelLength() const override { return FSelLength; }
    // The caret ends at the end of the selection. For example, Select(3, 2) leaves the caret at 5.
    // All positions are flat offsets into FText, the trailing CR LF included.
    void Select(int Start, int Length) override { FSelStart = Start, FSelLength = Length, FCaret = Start + Length; }
    // A match is selected like any other range, so tests read the found match back through
    // SelStart and SelLength.
    void SelectMatch(int Start, int Length) override { Select(Start, Length); }
    // The selected range is replaced, and the caret lands after the inserted text with an empty
    // selection. For example, selection (3, 2) replaced by "xyz" leaves the caret at 6.
    void ReplaceSelection(const QString &T) override
    {
        FText.replace(FSelStart, FSelLength, T);
        SetCaret(FSelStart + int(T.size()));
    }
    // CR LF is appended again so the text keeps the shape the constructor gives it.
    void ReplaceAllText(const QString &T) override { FText = T + QStringLiteral("\r\n"); }
    // There is exactly one document: its index is 0 and the active editor is this same object.
    int Count() const override { return 1; }
    int ActiveIndex() const override { return 0; }
    IFindEditor *ActiveEditor() override { return this; }
    // Activating is a no-op because there is nothing to switch between.
    void Activate(int, bool, bool) override {}
    QString ActiveCaption() const override { return QStringLiteral("doc"); }

private:
    QString FText;
    // The caret and the selection share FText's offsets. SetCaret, Select and ReplaceSelection
    // keep them consistent.
    int FCaret = 0, FSelStart = 0, FSelLength = 0;
};

// The fixture builds a main window with a bottom dock and a TfmFind window whose engine searches
// Doc. It then opens a TfmFindFlat bar docked inside it, with settings redirected to a temporary
// folder.
struct FindBar : ::testing::Test
{
    QTemporaryDir Dir;
    // This captures the global at construction, before SetUp overwrites it, so TearDown can put it
    // back.
    QString SavedSettings = SettingsFolder;
    QMainWindow Main;
    // Dock is owned by Main and Bar by Dock through their Qt parents; these raw pointers own
    // nothing.
    QDockWidget *Dock = nullptr;
    // The window is held here and released in TearDown before SettingsFolder is restored, so
    // anything it does on destruction still sees the temporary folder.
    std::unique_ptr<TfmFind> Window;
    TfmFindFlat *Bar = nullptr;
    // "ab" matches at offsets 0, 3 and 6, which the keyboard test relies on.
    TLineDoc Doc{QStringLiteral("ab ab ab")};
    // Collects every engine message; the tests expect none for their searches.
    QStringList Messages;

    void SetUp() override
    {
        // The trailing slash is needed because file names are joined to SettingsFolder by plain
        // concatenation, as at the savedsearches.ini check.
        SettingsFolder = Dir.path() + QLatin1Char('/');
        Main.setCentralWidget(new QWidget);
        Dock = new QDockWidget(QStringLiteral("Search"), &Main);
        Main.addDockWidget(Qt::BottomDockWidgetArea, Dock);
        Window = std::make_unique<TfmFind>(&Main);
        Window->Engine.Documents = &Doc;
        // Messages are recorded, the beep is silenced and status reports are switched off, so
        // nothing pops up or sounds while the tests run.
        Window->Engine.Reports.Message = [this](const QString &T) { Messages << T; };
        Window->Engine.Reports.Beep = [] {};
        Window->Engine.Reports.Status = nullptr;
        // The bar is built only after the engine is wired to Doc, and it is parented to the dock.
        Bar = new TfmFindFlat(*Window, Dock);
        Main.resize(1000, 600);
        Main.show();
        Bar->OpenDocked(false);
        // The short wait lets the pending show and layout events run before a test measures or
        // types.
        QTest::qWait(20);
    }
    void TearDown() override
    {
        Window.reset();
        SettingsFolder = SavedSettings;
    }
};

// The caret is at 5 and the whole-scope option is off, so searches start from the caret.
// Shift+Enter finds the previous match at 3, yet neither the bar's nor the window's Backward
// option becomes checked. The following plain Return searches forward from the end of that match
// (5) and finds 6. No message means no wrap-around or not-found report.
TEST_F(FindBar, ShiftEnterSearchesBackwardOnceAndTheToggleKeepsItsState)
{
    Doc.SetCaret(5);
    Bar->edFind->setFocus();
    Bar->edFind->setText(QStringLiteral("ab"));
    Bar->cbEntireScope->setChecked(false);
    QTest::keyClick(Bar->edFind, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Doc.SelStart(), 3);
    EXPECT_FALSE(Bar->cbBackward->isChecked());
    EXPECT_FALSE(Window->rbBackward->isChecked());
    QTest::keyClick(Bar->edFind, Qt::Key_Return);
    EXPECT_EQ(Doc.SelStart(), 6);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(FindBar, AnEmptySearchTextDoesNothing)
{
    // Once the box is cleared, Find must be disabled.
    Bar->edFind->clear();
    EXPECT_FALSE(Bar->btnFind->isEnabled());
    // Emitting clicked directly bypasses the disabled state, so the handlers themselves must
    // ignore an empty text. The document stays unchanged, no message appears and no
    // savedsearches.ini is created.
    for (QPushButton *b : {Bar->btnFind, Bar->btnFindAll, Bar->btnReplace, Bar->btnReplaceAll})
        QMetaObject::invokeMethod(b, "clicked");
    EXPECT_EQ(Doc.Text(), QStringLiteral("ab ab ab\r\n"));
    EXPECT_TRUE(Messages.isEmpty());
    QFile recent(SettingsFolder + QStringLiteral("savedsearches.ini"));
    EXPECT_FALSE(recent.exists());
}

TEST_F(FindBar, TheHeightSwitchesBetweenSingleAndMultiLineLayouts)
{
    // Heights are given in 96-dpi pixels and scaled by the bar's logical DPI, the same way the
    // bar's own measures scale.
    const qreal scale = Bar->logicalDpiY() / 96.0;
    auto grow = [&](int Px) {
        // The minimum height is cleared first, because a layout may have raised it above the size
        // the test wants.
        Bar->setMinimumHeight(0);
        Bar->resize(Bar->width(), qRound(Px * scale));
    };
    Bar->edFind->setText(QStringLiteral("first"));
    // At 100 px the bar switches to the multi-line find layout. The memo takes the single box's
    // text, and the window follows the layout.
    grow(100);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlMultiFind);
    EXPECT_TRUE(Bar->edFind2->isVisibleTo(Bar));
    EXPECT_EQ(Bar->edFind2->toPlainText(), QStringLiteral("first"));
    EXPECT_EQ(Window->CurrentLayout, TSearchDialogLayout::sdlMultiFind);
    Bar->edFind2->setPlainText(QStringLiteral("one\ntwo"));
    // At 86 px it switches back, and the single box takes only the memo's first line: "one\ntwo"
    // gives "one".
    grow(86);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlSingleFind);
    EXPECT_EQ(Bar->edFind->text(), QStringLiteral("one"));

    Bar->ApplyLayout(TSearchDialogLayout::sdlSingleReplace);
    // In the replace layouts, 118 px stays single-line, 122 px switches to the memo layout, and
    // only 108 px switches back. The switching points up and down therefore differ.
    grow(118);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlSingleReplace);
    grow(122);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlMultiReplace);
    grow(108);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlSingleReplace);
}

namespace {

// A control's place on the bar's container.
QRect On(const TfmFindFlat *Bar, const QWidget *W) { return QRect(W->mapTo(Bar->MainContainerPanel, QPoint()), W->size()); }

// The options row: the union of its controls.
QRect OptionsRow(const TfmFindFlat *Bar)
{
    // The result starts as a null rectangle. Uniting a null rectangle with another yields that
    // other, so the first control sets the start.
    QRect r;
    for (const QWidget *w : {static_cast<const QWidget *>(Bar->Options1), static_cast<const QWidget *>(Bar->cbxScope),
                             static_cast<const QWidget *>(Bar->Options2), static_cast<const QWidget *>(Bar->btnUndock),
                             static_cast<const QWidget *>(Bar->btnHelp)})
        r |= On(Bar, w);
    return r;
}

} // namespace

TEST_F(FindBar, TheBarKeepsItsMeasuresInEveryLayout)
{
    const qreal scale = Bar->logicalDpiY() / 96.0;
    // A value given at 96 dpi is scaled to the bar's DPI and rounded.
    auto px = [scale](int Pixels) { return qRound(Pixels * scale); };
    // 120 ms gives the deferred layout adjustments time to run before measuring.
    auto settle = [] { QTest::qWait(120); };

    // Single-line layouts: the dock zone takes the ideal height, which is
    // the bottom of the options row + the top of the find box (+ 8 px
    // without the replace box); the container is at least 680 x 68 (90) px.
    struct Single
    {
        TSearchDialogLayout Layout;
        int Extra, MinHeight;
    } singles[] = {{TSearchDialogLayout::sdlSingleFind, 8, 68}, {TSearchDialogLayout::sdlSingleReplace, 0, 90}};
    for (const Single &c : singles) {
        Bar->ApplyLayout(c.Layout);
        settle();
        // (Never below the container's least height, else the bar would
        // scroll.)
        const int ideal = std::max(OptionsRow(Bar).bottom() + 1 + On(Bar, Bar->edFind).top() + px(c.Extra),
                                   px(c.MinHeight));
        EXPECT_EQ(Bar->IdealHeight(), ideal) << int(c.Layout);
        EXPECT_EQ(Bar->height(), ideal) << int(c.Layout);
        EXPECT_EQ(Bar->MainContainerPanel->minimumSize(), QSize(px(680), px(c.MinHeight)));
        // The left options take their toolbar + 4 px; the right ones end
        // 6 px from the right edge.
        EXPECT_EQ(On(Bar, Bar->cbxScope).left(), On(Bar, Bar->Options1).right() + 1 + px(4));
        EXPECT_EQ(OptionsRow(Bar).right() + 1, Bar->MainContainerPanel->width() - px(6));
        EXPECT_LE(On(Bar, Bar->Options1).right(), On(Bar, Bar->Options2).left());
    }

    // Narrower than the container: the bar scrolls, and the dock zone
    // grows by the scroll bar's height; wide again, it returns to the
    // ideal height.
    Bar->ApplyLayout(TSearchDialogLayout::sdlSingleFind);
    settle();
    const int ideal = Bar->IdealHeight();
    // 500 px is below the container's 680 px least width, so the scroll area must show its
    // horizontal bar.
    Main.resize(px(500), Main.height());
    settle();
    QScrollBar *across = Bar->Scroller->horizontalScrollBar();
    ASSERT_TRUE(across->isVisible());
    // The added height must be exactly the bar's size hint, and the layout must stay single-line
    // even though the bar grew taller.
    EXPECT_EQ(Bar->FScrollbarsAddedHeight, across->sizeHint().height());
    EXPECT_EQ(Bar->height(), ideal + Bar->FScrollbarsAddedHeight);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlSingleFind);
    Main.resize(1000, Main.height());
    settle();
    // Widening again removes both the scroll bar and the added height.
    EXPECT_FALSE(across->isVisible());
    EXPECT_EQ(Bar->FScrollbarsAddedHeight, 0);
    EXPECT_EQ(Bar->height(), ideal);

    // Multi-line layouts: the options row ends 8 px above the bottom; the
    // find memo is as tall as the bar less 8 + the options row + 8 px, the
    // two memos of the replace layout share that height less the gap of the
    // single-line boxes.
    Bar->ApplyLayout(TSearchDialogLayout::sdlSingleReplace);
    settle();
    // The gap is the empty space between the two single-line boxes, again correcting for the
    // inclusive bottom().
    const int gap = On(Bar, Bar->edReplace).top() - On(Bar, Bar->edFind).bottom() - 1;
    const int rowHeight = OptionsRow(Bar).height();
    for (const TSearchDialogLayout layout : {TSearchDialogLayout::sdlMultiFind, TSearchDialogLayout::sdlMultiReplace}) {
        // The matching single-line layout is applied first, to measure the find box's width that
        // the memo must keep.
        Bar->ApplyLayout(layout == TSearchDialogLayout::sdlMultiFind ? TSearchDialogLayout::sdlSingleFind
                                                                     : TSearchDialogLayout::sdlSingleReplace);
        settle();
        const int singleWidth = On(Bar, Bar->edFind).width();
        Bar->ApplyLayout(layout);
        Bar->setMinimumHeight(0);
        // At 170 px the bar is tall enough for either multi-line layout. The ASSERT stops the case
        // if the switch did not happen.
        Bar->resize(Bar->width(), px(170));
        settle();
        ASSERT_EQ(Bar->FLayout, layout);
        const int h = Bar->MainContainerPanel->height();
        const QRect options = OptionsRow(Bar);
        EXPECT_EQ(options.bottom() + 1, h - px(8)) << int(layout);
        // The room is what is left for the memos: the container height less 8 px, the options row
        // and 8 px. For example, a 150 px container with a 22 px row leaves 112.
        const int room = h - (px(8) + rowHeight + px(8));
        const QRect find = On(Bar, Bar->edFind2);
        EXPECT_EQ(find.width(), singleWidth) << int(layout);
        if (layout == TSearchDialogLayout::sdlMultiFind) {
            EXPECT_EQ(find.height(), room);
        } else {
            const QRect replace = On(Bar, Bar->edReplace2);
            // (An odd pixel goes to one of them.)
            EXPECT_NEAR(find.height(), (room - gap) / 2.0, 0.5);
            EXPECT_EQ(replace.top(), find.bottom() + 1 + gap);
            // The replace memo ends exactly at the find memo's top plus room, so the two memos and
            // the gap fill it with nothing to spare.
            EXPECT_EQ(replace.bottom() + 1, find.top() + room);
            EXPECT_EQ(On(Bar, Bar->lblReplace).top(), replace.top());
        }
    }

    // A memo shows a horizontal scroll bar when its widest line is wider
    // than the memo less its vertical scroll bar less 16 px.
    QPlainTextEdit *memo = Bar->edFind2;
    Bar->ApplyLayout(TSearchDialogLayout::sdlMultiFind);
    settle();
    // This is the width a line may take before the memo shows a horizontal scroll bar.
    const int room = memo->width() - memo->verticalScrollBar()->sizeHint().width() - px(16);
    const QFontMetricsF fm(memo->font());
    QString text;
    // The loop grows a run of "m" while it still fits, counting the document margin on both sides.
    // The result is the longest line that does not need scrolling.
    while (fm.horizontalAdvance(text + QLatin1Char('m')) + 2 * memo->document()->documentMargin() <= room)
        text += QLatin1Char('m');
    memo->setPlainText(text);
    settle();
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The longest line is now the second, two "m" too wide. Since the scroll bar still appears,
    // the widest line is measured, not the first.
    memo->setPlainText(QStringLiteral("short\n") + text + QStringLiteral("mm"));
    settle();
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(FindBar, UndockingShowsTheWindowWithTheBarsTextsOptionsAndLayout)
{
    Bar->ApplyLayout(TSearchDialogLayout::sdlSingleReplace);
    Bar->edFind->setText(QStringLiteral("needle"));
    Bar->edReplace->setText(QStringLiteral("pin"));
    Bar->cbRegEx->setChecked(true);
    // Scope index 1 must arrive in the window as the all-open-documents option.
    Bar->cbxScope->setCurrentIndex(1);
    // Undocking changes the global FindDocked, so the old value is kept and restored at the end
    // for later tests.
    const bool docked = FindDocked;
    Bar->btnUndock->click();
    EXPECT_FALSE(FindDocked);
    EXPECT_TRUE(Window->isVisible());
    // The dock hides while the window shows, and the window takes the bar's layout, texts, options
    // and scope, including the replace box's visibility.
    EXPECT_FALSE(Dock->isVisible());
    EXPECT_EQ(Window->CurrentLayout, TSearchDialogLayout::sdlSingleReplace);
    EXPECT_EQ(Window->edFind->text(), QStringLiteral("needle"));
    EXPECT_EQ(Window->edReplace->text(), QStringLiteral("pin"));
    EXPECT_TRUE(Window->cbRegExpr->isChecked());
    EXPECT_TRUE(Window->rbAllOpen->isChecked());
    EXPECT_TRUE(Window->edReplace->isVisibleTo(Window.get()));
    FindDocked = docked;
}

TEST_F(FindBar, SaveSearchInTheMultiLineReplaceLayoutSavesTheReplaceText)
{
    // The static name prompt is replaced so no dialog opens, and it is restored right after the
    // save.
    const auto ask = TfmFind::AskSearchName;
    TfmFind::AskSearchName = [](QWidget *, QString &Name) {
        Name = QStringLiteral("mine & yours");
        return true;
    };
    Bar->ApplyLayout(TSearchDialogLayout::sdlMultiReplace);
    Bar->edFind2->setPlainText(QStringLiteral("a\nb"));
    Bar->edReplace2->setPlainText(QStringLiteral("c"));
    Bar->miSaveSearch->trigger();
    TfmFind::AskSearchName = ask;
    // The finds are reloaded from the file, so the checks see what was written, not what is held
    // in memory.
    Window->Store.LoadAllFinds();
    ASSERT_EQ(Window->Store.SavedFinds.size(), 1);
    EXPECT_TRUE(Window->Store.SavedFinds[0].HasReplace);
    EXPECT_EQ(Window->Store.SavedFinds[0].ReplaceVal, QStringLiteral("c"));
    // The menu shows the name with its "&".
    QStringList captions;
    for (QAction *a : Bar->PopupMenu->actions())
        captions << a->text();
    // A single "&" in a QAction text marks a mnemonic, so the caption must show it doubled.
    EXPECT_TRUE(captions.contains(QStringLiteral("mine && yours"))) << captions.join(u'|').toStdString();
}

TEST_F(FindBar, SaveSearchSaysSoWhenTheFileCannotBeWritten)
{
    // A directory is created where the saved-search file belongs, so writing the file must fail.
    ASSERT_TRUE(QDir().mkpath(Window->Store.FileName()));
    const auto ask = TfmFind::AskSearchName;
    const auto inform = TfmFind::Inform;
    QStringList told;
    TfmFind::AskSearchName = [](QWidget *, QString &) { return true; };
    // Each message the bar would show is collected instead.
    TfmFind::Inform = [&told](QWidget *, const QString &, const QString &Text) { told << Text; };
    Bar->edFind->setText(QStringLiteral("x"));
    Bar->miSaveSearch->trigger();
    TfmFind::AskSearchName = ask;
    TfmFind::Inform = inform;
    // Exactly one message is expected, and the directory must survive untouched.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("could not be written"))) << told[0].toStdString();
    EXPECT_TRUE(QFileInfo(Window->Store.FileName()).isDir());
}

TEST(SavedSearchesWindow, DeletingSelectsTheNeighbour)
{
    TfmSavedSearches w(nullptr);
    for (const char *n : {"one", "two", "three"}) {
        TSavedFind f;
        f.Name = QString::fromLatin1(n);
        // The items go into WorkItems before show(); the test then expects List to hold all three.
        w.WorkItems.append(f);
    }
    w.show();
    w.List->setCurrentRow(0);
    // Deleting row 0 ("one") leaves "two" selected in row 0.
    w.DeleteSelected();
    EXPECT_EQ(w.List->currentRow(), 0);
    EXPECT_EQ(w.List->currentItem()->text(), QStringLiteral("two"));
    w.List->setCurrentRow(1);
    // Deleting row 1 ("three"), the last one, selects its neighbour "two". With a single item
    // left, neither Up nor Down can be enabled.
    w.DeleteSelected();
    EXPECT_EQ(w.List->currentItem()->text(), QStringLiteral("two"));
    EXPECT_FALSE(w.btnUp->isEnabled());
    EXPECT_FALSE(w.btnDown->isEnabled());
    ASSERT_EQ(w.WorkItems.size(), 1);
}

TEST(ReplacePrompt, LettersAnswer)
{
    // Escape answers Cancel, just like C.
    const std::pair<Qt::Key, int> answers[] = {{Qt::Key_Y, QMessageBox::Yes},
                                               {Qt::Key_N, QMessageBox::No},
                                               {Qt::Key_C, QMessageBox::Cancel},
                                               {Qt::Key_Escape, QMessageBox::Cancel}};
    for (const auto &[key, result] : answers) {
        // A fresh owner and prompt are built for each key, so no answer carries over.
        QWidget owner;
        TfmReplace prompt(&owner);
        // exec() blocks, so the key is queued with a zero-delay timer and delivered once the
        // prompt's own event loop runs.
        QTimer::singleShot(0, &prompt, [&prompt, key] { QTest::keyClick(&prompt, key); });
        EXPECT_EQ(prompt.exec(), result);
    }
}

} // namespace
