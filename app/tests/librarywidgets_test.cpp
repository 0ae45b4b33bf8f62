// The library panel, the organiser, the snippet editor, the structures
// dialog and the Language Browser driven through their widgets with keys,
// clicks and drops in the running program.
#include "programharness.h"

#include "codeindexitems.h"
#include "codelibraries.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "keyboardshortcuts.h"
#include "languagebrowserpanel.h"
#include "librarypanels.h"
#include "mainform.h"
#include "shortcutsdialog.h"
#include "shortcuttext.h"
#include "snippetlibrary.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace libwidgets {

// The library as "Folder(children...)" with snippets by title, subfolders
// first, e.g. "A(Sub(s1) a1 a2) B(b1 b2)".
QString LibraryShape(const TFolderCollection &Folders)
{
    QStringList parts;
    for (int i = 0; i < Folders.Count(); ++i) {
        const TFolderCollectionItem *f = Folders.At(i);
        QStringList inner;
        if (f->SubFolders->Count() > 0)
            inner << LibraryShape(*f->SubFolders);
        for (int s = 0; s < f->Snippets.Count(); ++s)
            inner << f->Snippets.At(s)->Title;
        parts << f->Title + QLatin1Char('(') + inner.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return parts.join(QLatin1Char(' '));
}

// The tree in the same form (folders always show their parentheses).
QString NodeShape(QTreeWidgetItem *N)
{
    if (TLibraryTree::SnippetOf(N))
        return N->text(0);
    QStringList inner;
    for (int i = 0; i < N->childCount(); ++i)
        inner << NodeShape(N->child(i));
    return N->text(0) + QLatin1Char('(') + inner.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString TreeShape(QTreeWidget *Tree)
{
    QStringList parts;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        parts << NodeShape(Tree->topLevelItem(i));
    return parts.join(QLatin1Char(' '));
}

// A(Sub(s1) a1 a2) B(b1 b2); a1 inserts "[" and "]" around the selection.
void MakeFixture(TSnippetLibrary &Lib)
{
    Lib.Folders().Clear();
    TFolderCollectionItem *a = Lib.Folders().AddFolder(QStringLiteral("A"));
    a->SubFolders->AddFolder(QStringLiteral("Sub"))
        ->Snippets.AddSnippet(QStringLiteral("s1"), QStringLiteral("s"), 0, QString(), QString());
    a->Snippets.AddSnippet(QStringLiteral("a1"), QStringLiteral("["), 0, QStringLiteral("brk"), QStringLiteral("]"));
    a->Snippets.AddSnippet(QStringLiteral("a2"), QStringLiteral("two"), 0, QString(), QString());
    TFolderCollectionItem *b = Lib.Folders().AddFolder(QStringLiteral("B"));
    b->Snippets.AddSnippet(QStringLiteral("b1"), QStringLiteral("x"), 0, QString(), QString());
    b->Snippets.AddSnippet(QStringLiteral("b2"), QStringLiteral("y"), 0, QString(), QString());
}

QTreeWidgetItem *Node(QTreeWidget *Tree, const QString &Title)
{
    return Tree->findItems(Title, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

TpnLibrary *ShowLibraryPanel(TProgramHarness &h)
{
    if (!TpnLibrary::Instance())
        EXPECT_TRUE(h.Run(QStringLiteral("ActLibrary")));
    EXPECT_TRUE(h.WaitFor([] { return TpnLibrary::Instance() != nullptr; }, 2000));
    return TpnLibrary::Instance();
}

// Drops the node Dragged on Target (empty space when null) through the
// tree's viewport, as the platform delivers a drag that started in it.
void DropOn(QTreeWidget *Tree, QTreeWidgetItem *Dragged, QTreeWidgetItem *Target)
{
    Tree->setCurrentItem(Dragged);
    std::unique_ptr<QMimeData> data(Tree->model()->mimeData({Tree->indexFromItem(Dragged)}));
    ASSERT_TRUE(data);
    QPoint at;
    if (Target) {
        Tree->scrollToItem(Target);
        at = Tree->visualItemRect(Target).center();
    } else {
        at = QPoint(4, Tree->viewport()->height() - 3);
        ASSERT_EQ(Tree->itemAt(at), nullptr);
    }
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &drop);
}

// Answers every modal dialog that shows while it lives with Button and
// counts them.
struct TDialogCounter
{
    explicit TDialogCounter(QMessageBox::StandardButton Button)
    {
        QObject::connect(&Timer, &QTimer::timeout, [this, Button] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ++Count;
                Texts << box->text();
                box->button(Button)->click();
            }
        });
        Timer.start(10);
    }
    QTimer Timer;
    int Count = 0;
    QStringList Texts;
};

} // namespace libwidgets

using namespace libwidgets;

// Enter in the panel's tree and a double-click insert the selected snippet
// around the selection; a folder, or no open document, inserts nothing.
TEST(LibraryWidgets, EnterAndDoubleClickInsertOnlyASnippetIntoADocument)
{
    const struct
    {
        const char *Node;
        bool Document;
        bool Enter; // else a double-click on the node
        const char *Text;
    } cases[] = {
        {"a1", true, true, "[word]"},   {"a1", true, false, "[word]"}, {"A", true, true, "word"},
        {"Sub", true, false, "word"},   {"a1", false, true, nullptr},  {"a1", false, false, nullptr},
    };
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TSnippetLibrary *lib = ProgramSnippetLibrary();
    ASSERT_TRUE(lib);
    MakeFixture(*lib);
    TpnLibrary *panel = ShowLibraryPanel(h);
    ASSERT_TRUE(panel);
    panel->RefreshLibrary();
    // Folder images follow every expand and collapse: open and shut differ.
    QTreeWidgetItem *folder = Node(panel->Tree, QStringLiteral("A"));
    ASSERT_TRUE(folder);
    folder->setExpanded(false);
    const QImage shut = folder->icon(0).pixmap(16, 16).toImage();
    folder->setExpanded(true);
    const QImage open = folder->icon(0).pixmap(16, 16).toImage();
    EXPECT_NE(shut, open);
    EXPECT_NE(shut, Node(panel->Tree, QStringLiteral("a1"))->icon(0).pixmap(16, 16).toImage());
    panel->Tree->expandAll();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Node) + (c.Document ? " in a document" : " without one") +
                     (c.Enter ? ", Enter" : ", double-click"));
        {
            TDialogCounter discard(QMessageBox::No);
            h.Run(QStringLiteral("ActCloseAll"));
            ASSERT_TRUE(h.WaitFor([&] { return h.Active() == nullptr; }, 2000));
        }
        if (c.Document) {
            ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("page.txt"), "word")));
            h.SetCaret(0, 0);
            h.Keys(QStringLiteral("Shift+End"));
        }
        QTreeWidgetItem *n = Node(panel->Tree, QString::fromLatin1(c.Node));
        ASSERT_TRUE(n);
        panel->Tree->setCurrentItem(n);
        if (c.Enter) {
            panel->Tree->setFocus();
            QTest::keyClick(panel->Tree, Qt::Key_Return);
        } else {
            emit panel->Tree->itemDoubleClicked(n, 0);
        }
        if (c.Text)
            EXPECT_EQ(h.Text().remove(QLatin1Char('\n')), QString::fromLatin1(c.Text));
        else
            EXPECT_EQ(h.Active(), nullptr);
        EXPECT_EQ(LibraryShape(lib->Folders()), QStringLiteral("A(Sub(s1) a1 a2) B(b1 b2)"));
    }
}

// Drops in the panel and in the organiser: where each lands, in the tree and
// in the library alike, and which are refused.
TEST(LibraryWidgets, DropsInThePanelAndTheOrganiser)
{
    const char *const fixture = "A(Sub(s1) a1 a2) B(b1 b2)";
    const struct
    {
        bool Organiser;
        const char *Dragged;
        const char *Target; // null: empty space
        const char *After;
    } cases[] = {
        // Panel: a snippet before a snippet of another folder, into a folder;
        // a folder after the target's subfolders; never into itself.
        {false, "a1", "b2", "A(Sub(s1) a2) B(b1 a1 b2)"},
        {false, "b2", "a1", "A(Sub(s1) b2 a1 a2) B(b1)"},
        {false, "a2", "B", "A(Sub(s1) a1) B(b1 b2 a2)"},
        {false, "B", "A", "A(Sub(s1) B(b1 b2) a1 a2)"},
        {false, "B", "Sub", "A(Sub(B(b1 b2) s1) a1 a2)"},
        {false, "A", "Sub", fixture},
        {false, "A", "A", fixture},
        {false, "Sub", "b1", fixture},
        {false, "a1", nullptr, fixture},
        {false, "Sub", nullptr, fixture},
        // Organiser: snippets only onto folders; folders onto folders or
        // empty space (the last top-level folder).
        {true, "a1", "b2", fixture},
        {true, "a1", "B", "A(Sub(s1) a2) B(b1 b2 a1)"},
        {true, "a1", nullptr, fixture},
        {true, "Sub", nullptr, "A(a1 a2) B(b1 b2) Sub(s1)"},
        {true, "A", "Sub", fixture},
        {true, "B", "A", "A(Sub(s1) B(b1 b2) a1 a2)"},
    };
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TSnippetLibrary *lib = ProgramSnippetLibrary();
    ASSERT_TRUE(lib);
    TpnLibrary *panel = ShowLibraryPanel(h);
    ASSERT_TRUE(panel);
    panel->Tree->setMinimumHeight(400);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Organiser ? "organiser: " : "panel: ") + c.Dragged + " on " +
                     (c.Target ? c.Target : "empty space"));
        MakeFixture(*lib);
        panel->RefreshLibrary(); // the panel shows the library as it now stands
        std::unique_ptr<TfmLibEdit> organiser;
        TLibraryTree *tree = panel->Tree;
        if (c.Organiser) {
            organiser = std::make_unique<TfmLibEdit>(&h.Window());
            organiser->resize(520, 600);
            organiser->show();
            tree = organiser->Tree;
        }
        tree->expandAll();
        QApplication::processEvents();
        ASSERT_EQ(TreeShape(tree), QString::fromLatin1(fixture));
        QTreeWidgetItem *dragged = Node(tree, QString::fromLatin1(c.Dragged));
        QTreeWidgetItem *target = c.Target ? Node(tree, QString::fromLatin1(c.Target)) : nullptr;
        ASSERT_TRUE(dragged);
        DropOn(tree, dragged, target);
        EXPECT_EQ(TreeShape(tree).toStdString(), c.After);
        EXPECT_EQ(LibraryShape(lib->Folders()).toStdString(), c.After);
    }
}

// A drag whose data came from the other tree (or another program) is no
// drop of this one.
TEST(LibraryWidgets, TreesTakeDropsOnlyFromThemselves)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TSnippetLibrary *lib = ProgramSnippetLibrary();
    ASSERT_TRUE(lib);
    MakeFixture(*lib);
    TpnLibrary *panel = ShowLibraryPanel(h);
    ASSERT_TRUE(panel);
    panel->RefreshLibrary();
    TfmLibEdit organiser(&h.Window());
    organiser.show();
    organiser.Tree->expandAll();
    panel->Tree->expandAll();
    QTreeWidgetItem *a1 = Node(organiser.Tree, QStringLiteral("a1"));
    std::unique_ptr<QMimeData> foreign(organiser.Tree->model()->mimeData({organiser.Tree->indexFromItem(a1)}));
    panel->Tree->setCurrentItem(Node(panel->Tree, QStringLiteral("a1")));
    const QPoint at = panel->Tree->visualItemRect(Node(panel->Tree, QStringLiteral("B"))).center();
    QDragEnterEvent enter(at, Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel->Tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel->Tree->viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel->Tree->viewport(), &drop);
    EXPECT_EQ(LibraryShape(lib->Folders()), QStringLiteral("A(Sub(s1) a1 a2) B(b1 b2)"));
}

// Deleting: an empty folder goes without a question, a folder with contents
// and a snippet after one question each; "No" keeps the item.
TEST(LibraryWidgets, DeletingAsksOnlyForFoldersWithContentsAndSnippets)
{
    const struct
    {
        const char *Node;
        QMessageBox::StandardButton Answer;
        int Questions;
        const char *After;
    } cases[] = {
        {"Empty", QMessageBox::Yes, 0, "A(Sub(s1) a1 a2) B(b1 b2)"},
        {"Sub", QMessageBox::No, 1, "A(Sub(s1) a1 a2) B(b1 b2) Empty()"},
        {"Sub", QMessageBox::Yes, 1, "A(a1 a2) B(b1 b2) Empty()"},
        {"b1", QMessageBox::Yes, 1, "A(Sub(s1) a1 a2) B(b2) Empty()"},
        {"b1", QMessageBox::No, 1, "A(Sub(s1) a1 a2) B(b1 b2) Empty()"},
    };
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TSnippetLibrary *lib = ProgramSnippetLibrary();
    ASSERT_TRUE(lib);
    TpnLibrary *panel = ShowLibraryPanel(h);
    ASSERT_TRUE(panel);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Node) + (c.Answer == QMessageBox::Yes ? " yes" : " no"));
        MakeFixture(*lib);
        lib->Folders().AddFolder(QStringLiteral("Empty"));
        panel->RefreshLibrary();
        panel->Tree->setCurrentItem(Node(panel->Tree, QString::fromLatin1(c.Node)));
        TDialogCounter answers(c.Answer);
        panel->ActDelete->trigger();
        EXPECT_EQ(answers.Count, c.Questions) << answers.Texts.join(u'|').toStdString();
        EXPECT_EQ(LibraryShape(lib->Folders()).toStdString(), c.After);
        EXPECT_EQ(TreeShape(panel->Tree).toStdString(), c.After);
    }
}

// The snippet editor: Ctrl+Space, Ctrl+Backspace and Ctrl+Enter in the
// hot-key box become the shortcut; the call word drops all but ASCII letters
// and digits; a shortcut a command holds keeps the editor open.
TEST(LibraryWidgets, SnippetEditorTakesModifiedKeysAndRefusesATakenShortcut)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const struct
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        const char *Shortcut;
    } keys[] = {
        {Qt::Key_Space, Qt::ControlModifier, "Ctrl+Space"},
        {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+BkSp"},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Enter"},
    };
    for (const auto &k : keys) {
        TfmLibSnippet dlg(&h.Window());
        dlg.show();
        dlg.edHotKey->setFocus();
        QTest::keyClick(dlg.edHotKey, k.Key, k.Modifiers);
        EXPECT_EQ(ShortCutToText(dlg.edHotKey->ShortCut()).toStdString(), k.Shortcut);
        EXPECT_EQ(dlg.edHotKey->ShortCut(), TextToShortCut(QString::fromLatin1(k.Shortcut))) << k.Shortcut;
        EXPECT_TRUE(dlg.isVisible()); // Enter with a modifier is no OK
    }
    {
        TfmLibSnippet dlg(&h.Window());
        dlg.show();
        QTest::keyClicks(dlg.edCallword, QStringLiteral("u-l.7_ "));
        QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"));
        QApplication::sendEvent(dlg.edCallword, &accented);
        EXPECT_EQ(dlg.edCallword->text(), QStringLiteral("ul7"));
    }
    // Ctrl+S saves a file: the editor stays open, the box has the focus.
    TfmLibSnippet dlg(&h.Window());
    dlg.edName->setText(QStringLiteral("n"));
    dlg.edHotKey->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+S")));
    dlg.show();
    int shown = 0;
    TProgramHarness::AnswerNextDialog([&](QWidget *Box) {
        ++shown;
        Box->close();
    });
    dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    EXPECT_TRUE(h.WaitFor([&] { return shown == 1; }, 2000));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(dlg.focusWidget(), static_cast<QWidget *>(dlg.edHotKey));
    // The shortcut it opened with is taken as it stands.
    dlg.prevKey = TextToShortCut(QStringLiteral("Ctrl+S"));
    dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}

// The structures dialog: the Delete key removes the selected structure and
// its shortcut is free at once; the PHP menu lists the structures as plain
// entries, without check boxes.
TEST(LibraryWidgets, DeletingAStructureFreesItsShortcutAtOnce)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TCodeCollection *php = PhpStructures();
    ASSERT_TRUE(php);
    const TShortCut key = TextToShortCut(QStringLiteral("Ctrl+Alt+K"));
    php->AddItem(QStringLiteral("Echo"), QStringLiteral("echo "), QString(), key, QString());
    php->AddItem(QStringLiteral("If"), QStringLiteral("if ("), QStringLiteral(") {}"), 0, QString());
    RebuildShortcutTable();
    TKBShortcutData held;
    ASSERT_TRUE(FindShortcut(key, held));

    QMenu *menu = h.Window().MenuByName(QStringLiteral("MenuPHPSnippets"));
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    QStringList entries;
    for (QAction *a : menu->actions())
        if (a->text() == u"Echo" || a->text() == u"If") {
            entries << a->text();
            EXPECT_FALSE(a->isCheckable()) << a->text().toStdString();
        }
    EXPECT_EQ(entries, QStringList({"Echo", "If"}));

    TfmStructures dlg(&h.Window(), *php);
    dlg.show();
    dlg.lbItems->setCurrentRow(0);
    dlg.lbItems->setFocus();
    QTest::keyClick(dlg.lbItems, Qt::Key_Delete);
    EXPECT_EQ(php->ListItems(), QStringList({"If"}));
    EXPECT_EQ(dlg.lbItems->currentRow(), 0);
    EXPECT_FALSE(FindShortcut(key, held));
    // The last row removed: the one before it is selected; none left: none.
    QTest::keyClick(dlg.lbItems, Qt::Key_Delete);
    EXPECT_EQ(php->Count(), 0);
    EXPECT_EQ(dlg.lbItems->currentRow(), -1);
    EXPECT_FALSE(dlg.btnEdit->isEnabled());
}

// The Language Browser's filter box selects its text at the first click
// after the mouse came in; a member's hint shows over the member's text.
TEST(LanguageBrowserWidgets, FilterClickSelectsAllAndHintsLieOverTheirMember)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<!DOCTYPE html>\r\n\r\n")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActWinObjects")));
    ASSERT_TRUE(h.WaitFor([&] { return TpnObjects::Instance() != nullptr; }, 2000));
    TpnObjects *panel = TpnObjects::Instance();
    panel->edFilter->setText(QStringLiteral("tab"));
    const QPoint inside(panel->edFilter->width() - 8, panel->edFilter->height() / 2);
    const struct
    {
        bool LeaveFirst;
        bool SelectsAll;
    } clicks[] = {{false, true}, {false, false}, {true, true}, {false, false}};
    for (const auto &c : clicks) {
        if (c.LeaveFirst) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(panel->edFilter, &leave);
        }
        panel->edFilter->deselect();
        QTest::mouseClick(panel->edFilter, Qt::LeftButton, Qt::NoModifier, inside);
        EXPECT_EQ(panel->edFilter->selectedText(), c.SelectsAll ? QStringLiteral("tab") : QString())
            << "after leaving: " << c.LeaveFirst;
    }
    EXPECT_EQ(panel->edFilter->text(), QStringLiteral("tab"));
    panel->edFilter->clear();

    // Image sizes follow the screen's resolution.
    const int dpis[][2] = {{72, 16}, {96, 16}, {120, 24}, {144, 24}, {168, 32}, {192, 32}};
    for (const auto &d : dpis)
        EXPECT_EQ(BrowserImageSize(d[0]), d[1]) << d[0];
    EXPECT_EQ(panel->Tree->iconSize().width(), BrowserImageSize(panel->Tree->logicalDpiY()));

    // A fixture library whose members have hints, in a script view would
    // do as well; the JavaScript members carry none, so one is given here.
    panel->cbxSelect->setCurrentText(QStringLiteral("HTML 5"));
    panel->TreeMain->setCurrentItem(panel->TreeMain->findItems(QStringLiteral("a"), Qt::MatchExactly).value(0));
    QTreeWidgetItem *href = panel->Tree->findItems(QStringLiteral("href"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(href);
    href->setData(0, Qt::UserRole + 2, QStringLiteral("href\nThe link's target"));
    panel->Tree->scrollToItem(href);
    const QRect row = panel->Tree->visualItemRect(href);
    QHelpEvent tip(QEvent::ToolTip, row.center(), panel->Tree->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(panel->Tree->viewport(), &tip);
    ASSERT_TRUE(panel->HintLabel->isVisible());
    EXPECT_EQ(panel->HintLabel->text(), QStringLiteral("href\nThe link's target"));
    const QPoint at = panel->HintLabel->pos();
    const QRect rowGlobal(panel->Tree->viewport()->mapToGlobal(row.topLeft()), row.size());
    EXPECT_GE(at.y(), rowGlobal.top());
    EXPECT_LT(at.y(), rowGlobal.center().y());
    // Right of the icon, inside the row, never left of the tree.
    EXPECT_GT(at.x(), rowGlobal.left() + panel->Tree->iconSize().width() - 1);
    EXPECT_LT(at.x(), rowGlobal.left() + panel->Tree->iconSize().width() + 12);
    EXPECT_GE(at.x(), panel->Tree->mapToGlobal(QPoint(0, 0)).x());
    // Over a member without a hint, or leaving the tree, it goes.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel->Tree->viewport(), &leave);
    EXPECT_FALSE(panel->HintLabel->isVisible());
}

// A catalogued library whose objects file has two categories naming each
// other as parents: the view opens, lists every name once, and inserts a
// class and a member.
TEST(LanguageBrowserWidgets, CataloguedLibraryWithACategoryCycle)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(CodeLibraries, nullptr);
    const QString folder = QFileInfo(h.WriteFile(QStringLiteral("libs/libraries.ini"),
                                                 "[%ext_libraries]\n1=Loopy\n[%Loopy]\nobjects=loopy.ini\n"
                                                 "filetype=JavaScript\n"))
                               .path();
    h.WriteFile(QStringLiteral("libs/loopy.ini"),
                "[%categories]\nCore=\nA=B\nB=A\nSelf=Self\n\n[%classes]\nWidget=A\nGadget=Core\n\n"
                "[%functions]\nboot=method\n\n[%entrytypes]\nMethods=method\nProperties=property\n\n"
                "[%icons]\nmethod=2\nproperty=4\n\n[Widget]\nrender=method\nsize=property\n\n"
                "[%Functions]\nboot=method\n");
    const QString savedFolder = CodeLibraries->LibrariesFolder;
    CodeLibraries->LibrariesFolder = folder + QStringLiteral("/");
    CodeLibraries->LoadExtLibraries();
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("app.js"), "\n")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActWinObjects")));
    ASSERT_TRUE(h.WaitFor([&] { return TpnObjects::Instance() != nullptr; }, 2000));
    TpnObjects *panel = TpnObjects::Instance();
    ASSERT_GE(panel->cbxSelect->findText(QStringLiteral("Loopy")), 0);
    panel->cbxSelect->setCurrentText(QStringLiteral("Loopy"));
    QStringList names;
    for (QTreeWidgetItemIterator it(panel->TreeMain); *it; ++it)
        names << (*it)->text(0);
    names.sort();
    EXPECT_EQ(names, QStringList({"A", "B", "Core", "Gadget", "Loopy functions", "Self", "Widget"}));
    QTreeWidgetItem *widget = panel->TreeMain->findItems(QStringLiteral("Widget"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_TRUE(widget);
    panel->TreeMain->setCurrentItem(widget);
    EXPECT_EQ(panel->TitlePanel->text(), QStringLiteral(" Widget"));
    panel->TreeMain->setFocus();
    QTest::keyClick(panel->TreeMain, Qt::Key_Return);
    QTreeWidgetItem *render = panel->Tree->findItems(QStringLiteral("render"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_TRUE(render);
    panel->Tree->setCurrentItem(render);
    panel->Tree->setFocus();
    QTest::keyClick(panel->Tree, Qt::Key_Return);
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("Widgetrender"))) << h.Text().toStdString();
    CodeLibraries->LibrariesFolder = savedFolder;
    CodeLibraries->LoadExtLibraries();
}
