// The main window's own state from run to run: its placement, its toolbars
// and popup menus, the clipboard history, the bookmark commands, the
// bracket and paste commands and the CSS toolbar's font list.
#include "programharness.h"

#include "childform.h"
#include "datamain.h"
#include "doctyping.h"
#include "newdocs.h"
#include "mainform.h"
#include "actionbinder.h"
#include "services.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QToolBar>

namespace {

QByteArray RegistryText(const TProgramHarness &H)
{
    QFile f(H.Home() + QStringLiteral("/.config/Dorwen Harrowmere/registry.dat"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Checks that the window's size and maximized state survive a restart, and that the size is
// written to the stored settings as typed integer entries.
TEST(MainWindow, KeepsItsSizeAndMaximizedStateFromRunToRun)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.Window().resize(731, 457);
    // The resize reaches the window through the window system, so the test waits until size()
    // reports it; restarting earlier could store the old size.
    ASSERT_TRUE(h.WaitFor([&] { return h.Window().size() == QSize(731, 457); }));
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(h.Window().size(), QSize(731, 457));
    EXPECT_FALSE(h.Window().isMaximized());
    // RegistryText returns an empty array when the file cannot be opened, so a missing file fails
    // these checks and prints nothing rather than stopping the test.
    const QByteArray stored = RegistryText(h);
    EXPECT_TRUE(stored.contains("Width=i:731")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("Height=i:457")) << stored.toStdString();

    // Maximized: the state comes back, and the restored size stays the one
    // the user gave it.
    h.Window().showMaximized();
    ASSERT_TRUE(h.WaitFor([&] { return h.Window().isMaximized(); }));
    ASSERT_TRUE(h.Restart());
    EXPECT_TRUE(h.Window().isMaximized());
    EXPECT_TRUE(RegistryText(h).contains("Maximized=i:1")) << RegistryText(h).toStdString();
    // While maximized, normalGeometry() still holds the size the window returns to, which must be
    // the 731x457 set before maximizing.
    EXPECT_EQ(h.Window().normalGeometry().size(), QSize(731, 457));
}

// The clipboard history keeps the newest text at index 0: after two copies the first text has
// moved to index 1, and ClipboardBuff holds the latest one.
TEST(MainWindow, RecordsTheTextsPutOnTheClipboard)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TDataMain *data = DataMainModule();
    ASSERT_NE(data, nullptr);
    const QStringList texts = {QStringLiteral("first copied text"), QStringLiteral("second copied text")};
    for (const QString &t : texts) {
        QGuiApplication::clipboard()->setText(t);
        // The clipboard change is noticed through the event loop, so each text gets up to 3000 ms
        // to reach the top of the history.
        EXPECT_TRUE(h.WaitFor([&] { return data->ClipboardHistory.Item(0) == t; }, 3000)) << t.toStdString();
    }
    EXPECT_EQ(data->ClipboardHistory.Item(1), texts[0]);
    EXPECT_EQ(data->ClipboardBuff, texts[1]);
}

TEST(MainWindow, CssCompletionOffersTheFontsOfTheCssToolbar)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The user's own font list (the toolbar's font menu reads it each time).
    const QString fonts = CssFontsIniFile();
    ASSERT_FALSE(fonts.isEmpty());
    {
        QFile f(fonts);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Fonts]\nQuillface, \"Ink Trap\", serif\nMono Grid, monospace\n");
    }
    // The written file has a "[Fonts]" heading and two font lines, so ListEntries gives three
    // entries with the heading at index 0 and the first font at index 1.
    const QStringList listed = h.Window().ListEntries(QStringLiteral("ListCSSFont"));
    ASSERT_EQ(listed.size(), 3) << listed.join(u'|').toStdString();
    EXPECT_EQ(listed[1], QStringLiteral("Quillface, \"Ink Trap\", serif"));

    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "p {\n  font-family: \n}\n")), nullptr);
    h.SetCaret(15, 1);
    ASSERT_TRUE(h.Run(QStringLiteral("ActShowAutoComplete")));
    // CodeStrings holds the completion candidates the engine offered for the caret's place.
    const QStringList offered = TDocumentTyping::Of(h.Active())->Engine.CodeStrings;
    EXPECT_TRUE(offered.contains(QStringLiteral("Quillface, \"Ink Trap\", serif"))) << offered.join(u'|').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Mono Grid, monospace")));
    // The list's heading is not a font.
    EXPECT_FALSE(offered.contains(listed[0]));
}

TEST(MainWindow, TitleFollowsTheActiveDocument)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TChildForm *one = h.Open(h.WriteFile(QStringLiteral("one.html"), "<p>1</p>\n"));
    TChildForm *two = h.Open(h.WriteFile(QStringLiteral("two.html"), "<p>2</p>\n"));
    ASSERT_TRUE(one && two);
    // The document opened last becomes the active child, and the title names its file.
    EXPECT_EQ(h.Window().ActiveChildOfForm, two);
    EXPECT_TRUE(h.Window().windowTitle().contains(QStringLiteral("two.html"))) << h.Window().windowTitle().toStdString();
    one->Show();
    // Show() makes a document active through the event loop, so the test waits before reading the
    // title.
    ASSERT_TRUE(h.WaitFor([&] { return h.Window().ActiveChildOfForm == one; }));
    EXPECT_TRUE(h.Window().windowTitle().contains(QStringLiteral("one.html"))) << h.Window().windowTitle().toStdString();
}

TEST(MainWindow, BookmarkCommandsShowTheActiveDocumentsBookmarks)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TChildForm *marked = h.Open(h.WriteFile(QStringLiteral("marked.html"), "<p>1</p>\n<p>2</p>\n"));
    TChildForm *plain = h.Open(h.WriteFile(QStringLiteral("plain.html"), "<p>3</p>\n"));
    ASSERT_TRUE(marked && plain);
    marked->Show();
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == marked; }));
    QAction *bookmark1 = h.Action(QStringLiteral("Bookmark1Act"));
    ASSERT_NE(bookmark1, nullptr);
    EXPECT_FALSE(bookmark1->isChecked());
    // The toggle menu opens, then its entry sets bookmark 1 on line 2.
    QMenu *toggle = h.Window().MenuByName(QStringLiteral("MenuToggleBookmarks"));
    ASSERT_NE(toggle, nullptr);
    // The same Bookmark1Act toggles or jumps depending on which bookmark menu last emitted
    // aboutToShow, so each Run is preceded by that menu's signal.
    emit toggle->aboutToShow();
    h.SetCaret(0, 1);
    ASSERT_TRUE(h.Run(QStringLiteral("Bookmark1Act")));
    EXPECT_TRUE(bookmark1->isChecked());
    EXPECT_FALSE(h.Action(QStringLiteral("Bookmark2Act"))->isChecked());

    // Another document has no bookmark 1; back again, it is there.
    plain->Show();
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == plain; }));
    // The action's checked state follows the active document's bookmarks: off for plain.html, on
    // again once marked.html is active.
    EXPECT_FALSE(bookmark1->isChecked());
    marked->Show();
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == marked; }));
    EXPECT_TRUE(bookmark1->isChecked());

    // The go-to menu's entry goes there.
    h.SetCaret(0, 0);
    emit h.Window().MenuByName(QStringLiteral("MenuGotoBookmarks"))->aboutToShow();
    ASSERT_TRUE(h.Run(QStringLiteral("Bookmark1Act")));
    EXPECT_EQ(h.Caret().y(), 1);
    EXPECT_TRUE(bookmark1->isChecked());
}

TEST(MainWindow, MatchBracketGoesFromTagToPartnerTag)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("nested.html"),
                                 "<div>\n  <div>\n    <p>x</p>\n  </div>\n</div>\n")),
              nullptr);
    struct Case { QPoint From; int ToLine; };
    const Case cases[] = {
        {{1, 0}, 4}, // outer <div> to outer </div>
        {{3, 1}, 3}, // inner <div> to inner </div>
        {{4, 3}, 1}, // inner </div> back to inner <div>
    };
    for (const Case &c : cases) {
        h.SetCaret(c.From.x(), c.From.y());
        ASSERT_TRUE(h.Run(QStringLiteral("ActFindBrace")));
        EXPECT_EQ(h.Caret().y(), c.ToLine) << "from line " << c.From.y();
        // value() gives an empty string for a line past the end, so a caret on a wrong line fails
        // the "div" check instead of indexing out of range.
        const QString line = h.Text().split(u'\n').value(h.Caret().y());
        EXPECT_TRUE(line.contains(QStringLiteral("div"))) << line.toStdString();
    }
}

TEST(MainWindow, PastedLinesFollowTheCaretsIndentation)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("list.html"), "<ul>\n    \n</ul>\n")), nullptr);
    h.SetCaret(4, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("<li>one</li>\n<li>two</li>"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActPaste")));
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<ul>\n    <li>one</li>\n    <li>two</li>\n</ul>")))
        << h.Text().toStdString();
}

namespace {

// Holds takes a QWidget so it serves toolbars and popup menus alike; it is false when the bar or
// the bound action is not found, or when the bar does not contain it.
bool Holds(QWidget *Bar, const TQuarnfold &W, const QString &Action)
{
    QAction *a = W.Binder().QActionFor(Action);
    return Bar && a && Bar->actions().contains(a);
}

} // namespace

TEST(MainWindow, KeepsItsToolbarsAndPopupMenusFromRunToRun)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Both lambdas look their names up through h.Window() on each call, so no toolbar or menu
    // pointer is kept across a Restart.
    const auto bar = [&h](const char *Name) { return h.Window().ToolbarByName(QString::fromLatin1(Name)); };
    const auto menu = [&h](const char *Name) { return h.Window().MenuByName(QString::fromLatin1(Name)); };
    // The rows of the top: Standard, Search and AI in the second one from
    // the top, then HTML, HTML Formatting and Navigate below.
    const auto expectRows = [&] {
        EXPECT_EQ(bar("barStandard")->y(), bar("barAI")->y());
        EXPECT_LT(bar("barStandard")->x(), bar("barAI")->x());
        EXPECT_LT(bar("barStandard")->y(), bar("barHTML")->y());
        EXPECT_EQ(bar("barHTML")->y(), bar("barHTMLFormatting")->y());
        EXPECT_LT(bar("barHTML")->x(), bar("barHTMLFormatting")->x());
    };
    // The designed layout of a first start.
    const auto expectDesignedToolbars = [&](const char *When) {
        SCOPED_TRACE(When);
        EXPECT_FALSE(bar("barWeb")->isVisibleTo(&h.Window()));
        EXPECT_TRUE(bar("barSearch")->isVisibleTo(&h.Window()));
        EXPECT_EQ(h.Window().toolBarArea(bar("barNavigate")), Qt::TopToolBarArea);
        EXPECT_EQ(h.Window().toolBarArea(bar("barCSS")), Qt::LeftToolBarArea);
        EXPECT_TRUE(Holds(bar("barStandard"), h.Window(), QStringLiteral("ActRedo")));
        EXPECT_NE(bar("barSearch")->findChild<QWidget *>(QStringLiteral("cbxFind")), nullptr);
        expectRows();
    };
    expectDesignedToolbars("first start");
    ASSERT_TRUE(Holds(menu("PopupMenu"), h.Window(), QStringLiteral("ActCustomizePopup")));
    ASSERT_TRUE(Holds(menu("TaskbarPopup"), h.Window(), QStringLiteral("ActFileDelete")));

    // The user shows, hides and moves toolbars, takes a button off one and
    // an item out of each popup menu.
    bar("barWeb")->show();
    bar("barSearch")->hide();
    // Adding a toolbar the window already owns moves it into the bottom area.
    h.Window().addToolBar(Qt::BottomToolBarArea, bar("barNavigate"));
    bar("barStandard")->removeAction(h.Window().Binder().QActionFor(QStringLiteral("ActRedo")));
    menu("PopupMenu")->removeAction(h.Window().Binder().QActionFor(QStringLiteral("ActCustomizePopup")));
    menu("TaskbarPopup")->removeAction(h.Window().Binder().QActionFor(QStringLiteral("ActFileDelete")));
    ASSERT_TRUE(h.Restart());

    // After the restart, the toolbar layout file and both popup files must exist in the layouts
    // folder.
    const QString dir = h.Window().LayoutsDir();
    for (const char *file : {"Default.lay", "Editor.pop", "Tab.pop"})
        EXPECT_TRUE(QFile::exists(dir + QString::fromLatin1(file))) << file;
    EXPECT_TRUE(bar("barWeb")->isVisibleTo(&h.Window()));
    EXPECT_FALSE(bar("barSearch")->isVisibleTo(&h.Window()));
    EXPECT_EQ(h.Window().toolBarArea(bar("barNavigate")), Qt::BottomToolBarArea);
    EXPECT_EQ(h.Window().toolBarArea(bar("barCSS")), Qt::LeftToolBarArea);
    expectRows();
    EXPECT_FALSE(Holds(bar("barStandard"), h.Window(), QStringLiteral("ActRedo")));
    // Undo still being on the bar shows that only the removed button is gone, not the bar's other
    // buttons.
    EXPECT_TRUE(Holds(bar("barStandard"), h.Window(), QStringLiteral("ActUndo")));
    EXPECT_FALSE(Holds(menu("PopupMenu"), h.Window(), QStringLiteral("ActCustomizePopup")));
    EXPECT_TRUE(Holds(menu("PopupMenu"), h.Window(), QStringLiteral("ActCut")));
    EXPECT_FALSE(Holds(menu("TaskbarPopup"), h.Window(), QStringLiteral("ActFileDelete")));
    EXPECT_TRUE(Holds(menu("TaskbarPopup"), h.Window(), QStringLiteral("ActCloseAll")));

    // A damaged toolbar file leaves the designed toolbars; the popup menus
    // keep their own files.
    ASSERT_TRUE(h.Close());
    QFile saved(dir + QStringLiteral("Default.lay"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray whole = saved.readAll();
    saved.close();
    // The explicit length 41 keeps the embedded zero bytes, which would otherwise end the literal
    // early.
    const struct { const char *What; QByteArray Bytes; } damages[] = {
        {"cut in half", whole.left(whole.size() / 2)},
        {"garbage", QByteArray("\x00\xff\xfe[Quarnfold.barStandard\n\x01\x02ItemCount=zz\n", 41) + QByteArray(300, '\x9c')},
    };
    for (const auto &d : damages) {
        SCOPED_TRACE(d.What);
        QFile f(dir + QStringLiteral("Default.lay"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(d.Bytes);
        f.close();
        ASSERT_TRUE(h.Restart());
        expectDesignedToolbars(d.What);
        // The popup menu still lacks the item removed before, because only the toolbar file was
        // damaged.
        EXPECT_FALSE(Holds(menu("PopupMenu"), h.Window(), QStringLiteral("ActCustomizePopup")));
        ASSERT_TRUE(h.Close());
    }
}

TEST(MainWindow, FirstStartTakesFiveSixthsOfTheScreenAndThePositionIsKept)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QSize screen = ScreenSize();
    // The size divides before multiplying: on a 1366x768 screen that is 227*5=1135 by 128*5=640,
    // not 1138 by 640.
    EXPECT_EQ(h.Window().size(), QSize(screen.width() / 6 * 5, screen.height() / 6 * 5));
    EXPECT_EQ(h.Window().pos(), QPoint(20, 20));

    h.Window().resize(700, 480);
    h.Window().move(43, 37);
    // The move goes through the window system too, so the test waits for the new position before
    // restarting.
    ASSERT_TRUE(h.WaitFor([&] { return h.Window().pos() == QPoint(43, 37); }));
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(h.Window().pos(), QPoint(43, 37));
    EXPECT_EQ(h.Window().size(), QSize(700, 480));
    const QByteArray stored = RegistryText(h);
    // Left and Top are stored like Width and Height, as "Name=i:value" entries.
    EXPECT_TRUE(stored.contains("Left=i:43")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("Top=i:37")) << stored.toStdString();
}
