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
#include <QPushButton>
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
    explicit TLineDoc(const QString &Line) : FText(Line + QStringLiteral("\r\n")) {}
    const QString &Text() override { return FText; }
    int Caret() const override { return FCaret; }
    void SetCaret(int Pos) override { FCaret = FSelStart = Pos, FSelLength = 0; }
    int SelStart() const override { return FSelStart; }
    int SelLength() const override { return FSelLength; }
    void Select(int Start, int Length) override { FSelStart = Start, FSelLength = Length, FCaret = Start + Length; }
    void SelectMatch(int Start, int Length) override { Select(Start, Length); }
    void ReplaceSelection(const QString &T) override
    {
        FText.replace(FSelStart, FSelLength, T);
        SetCaret(FSelStart + int(T.size()));
    }
    void ReplaceAllText(const QString &T) override { FText = T + QStringLiteral("\r\n"); }
    int Count() const override { return 1; }
    int ActiveIndex() const override { return 0; }
    IFindEditor *ActiveEditor() override { return this; }
    void Activate(int, bool, bool) override {}
    QString ActiveCaption() const override { return QStringLiteral("doc"); }

private:
    QString FText;
    int FCaret = 0, FSelStart = 0, FSelLength = 0;
};

struct FindBar : ::testing::Test
{
    QTemporaryDir Dir;
    QString SavedSettings = SettingsFolder;
    QMainWindow Main;
    QDockWidget *Dock = nullptr;
    std::unique_ptr<TfmFind> Window;
    TfmFindFlat *Bar = nullptr;
    TLineDoc Doc{QStringLiteral("ab ab ab")};
    QStringList Messages;

    void SetUp() override
    {
        SettingsFolder = Dir.path() + QLatin1Char('/');
        Main.setCentralWidget(new QWidget);
        Dock = new QDockWidget(QStringLiteral("Search"), &Main);
        Main.addDockWidget(Qt::BottomDockWidgetArea, Dock);
        Window = std::make_unique<TfmFind>(&Main);
        Window->Engine.Documents = &Doc;
        Window->Engine.Reports.Message = [this](const QString &T) { Messages << T; };
        Window->Engine.Reports.Beep = [] {};
        Window->Engine.Reports.Status = nullptr;
        Bar = new TfmFindFlat(*Window, Dock);
        Main.resize(1000, 600);
        Main.show();
        Bar->OpenDocked(false);
        QTest::qWait(20);
    }
    void TearDown() override
    {
        Window.reset();
        SettingsFolder = SavedSettings;
    }
};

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
    Bar->edFind->clear();
    EXPECT_FALSE(Bar->btnFind->isEnabled());
    for (QPushButton *b : {Bar->btnFind, Bar->btnFindAll, Bar->btnReplace, Bar->btnReplaceAll})
        QMetaObject::invokeMethod(b, "clicked");
    EXPECT_EQ(Doc.Text(), QStringLiteral("ab ab ab\r\n"));
    EXPECT_TRUE(Messages.isEmpty());
    QFile recent(SettingsFolder + QStringLiteral("savedsearches.ini"));
    EXPECT_FALSE(recent.exists());
}

TEST_F(FindBar, TheHeightSwitchesBetweenSingleAndMultiLineLayouts)
{
    const qreal scale = Bar->logicalDpiY() / 96.0;
    auto grow = [&](int Px) {
        Bar->setMinimumHeight(0);
        Bar->resize(Bar->width(), qRound(Px * scale));
    };
    Bar->edFind->setText(QStringLiteral("first"));
    grow(100);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlMultiFind);
    EXPECT_TRUE(Bar->edFind2->isVisibleTo(Bar));
    EXPECT_EQ(Bar->edFind2->toPlainText(), QStringLiteral("first"));
    EXPECT_EQ(Window->CurrentLayout, TSearchDialogLayout::sdlMultiFind);
    Bar->edFind2->setPlainText(QStringLiteral("one\ntwo"));
    grow(86);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlSingleFind);
    EXPECT_EQ(Bar->edFind->text(), QStringLiteral("one"));

    Bar->ApplyLayout(TSearchDialogLayout::sdlSingleReplace);
    grow(118);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlSingleReplace);
    grow(122);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlMultiReplace);
    grow(108);
    EXPECT_EQ(Bar->FLayout, TSearchDialogLayout::sdlSingleReplace);
}

TEST_F(FindBar, UndockingShowsTheWindowWithTheBarsTextsOptionsAndLayout)
{
    Bar->ApplyLayout(TSearchDialogLayout::sdlSingleReplace);
    Bar->edFind->setText(QStringLiteral("needle"));
    Bar->edReplace->setText(QStringLiteral("pin"));
    Bar->cbRegEx->setChecked(true);
    Bar->cbxScope->setCurrentIndex(1);
    const bool docked = FindDocked;
    Bar->btnUndock->click();
    EXPECT_FALSE(FindDocked);
    EXPECT_TRUE(Window->isVisible());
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
    Window->Store.LoadAllFinds();
    ASSERT_EQ(Window->Store.SavedFinds.size(), 1);
    EXPECT_TRUE(Window->Store.SavedFinds[0].HasReplace);
    EXPECT_EQ(Window->Store.SavedFinds[0].ReplaceVal, QStringLiteral("c"));
    // The menu shows the name with its "&".
    QStringList captions;
    for (QAction *a : Bar->PopupMenu->actions())
        captions << a->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("mine && yours"))) << captions.join(u'|').toStdString();
}

TEST_F(FindBar, SaveSearchSaysSoWhenTheFileCannotBeWritten)
{
    ASSERT_TRUE(QDir().mkpath(Window->Store.FileName()));
    const auto ask = TfmFind::AskSearchName;
    const auto inform = TfmFind::Inform;
    QStringList told;
    TfmFind::AskSearchName = [](QWidget *, QString &) { return true; };
    TfmFind::Inform = [&told](QWidget *, const QString &, const QString &Text) { told << Text; };
    Bar->edFind->setText(QStringLiteral("x"));
    Bar->miSaveSearch->trigger();
    TfmFind::AskSearchName = ask;
    TfmFind::Inform = inform;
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
        w.WorkItems.append(f);
    }
    w.show();
    w.List->setCurrentRow(0);
    w.DeleteSelected();
    EXPECT_EQ(w.List->currentRow(), 0);
    EXPECT_EQ(w.List->currentItem()->text(), QStringLiteral("two"));
    w.List->setCurrentRow(1);
    w.DeleteSelected();
    EXPECT_EQ(w.List->currentItem()->text(), QStringLiteral("two"));
    EXPECT_FALSE(w.btnUp->isEnabled());
    EXPECT_FALSE(w.btnDown->isEnabled());
    ASSERT_EQ(w.WorkItems.size(), 1);
}

TEST(ReplacePrompt, LettersAnswer)
{
    const std::pair<Qt::Key, int> answers[] = {{Qt::Key_Y, QMessageBox::Yes},
                                               {Qt::Key_N, QMessageBox::No},
                                               {Qt::Key_C, QMessageBox::Cancel},
                                               {Qt::Key_Escape, QMessageBox::Cancel}};
    for (const auto &[key, result] : answers) {
        QWidget owner;
        TfmReplace prompt(&owner);
        QTimer::singleShot(0, &prompt, [&prompt, key] { QTest::keyClick(&prompt, key); });
        EXPECT_EQ(prompt.exec(), result);
    }
}

} // namespace
