// The Language Browser, the snippet library and the code structures in the
// running program.
#include "programharness.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "languagebrowserpanel.h"
#include "librarypanels.h"
#include "mainform.h"
#include "shortcuttext.h"
#include "snippetlibrary.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QDockWidget>
#include <QInputDialog>
#include <QLabel>
#include <QTreeWidget>

namespace {

QTreeWidgetItem *TopItem(QTreeWidget *Tree, const QString &Text)
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        if (Tree->topLevelItem(i)->text(0) == Text)
            return Tree->topLevelItem(i);
    return nullptr;
}

} // namespace

TEST(LanguageBrowserProgram, InsertsTagsAndAttributesAndListsScriptMembers)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<!DOCTYPE html>\r\nword\r\n")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActWinObjects")));
    TpnObjects *panel = TpnObjects::Instance();
    ASSERT_TRUE(h.WaitFor([&] { return TpnObjects::Instance() != nullptr; }, 2000));
    panel = TpnObjects::Instance();
    EXPECT_EQ(panel->cbxSelect->currentText(), QStringLiteral("HTML 5"));
    // "a" wraps the selection.
    h.SetCaret(0, 1);
    h.Keys(QStringLiteral("Shift+End"));
    QTreeWidgetItem *a = TopItem(panel->TreeMain, QStringLiteral("a"));
    ASSERT_TRUE(a);
    panel->TreeMain->setCurrentItem(a);
    panel->TreeMainDblClick();
    EXPECT_TRUE(h.Text().contains(QStringLiteral("<a>word</a>"))) << h.Text().toStdString();
    // The caret in <a href="">: "href" moves the caret to it.
    h.SetCaret(0, 1);
    h.Keys(QStringLiteral("Shift+End"));
    h.Type(QStringLiteral("<a href=\"\">x</a>"));
    h.SetCaret(5, 1); // inside <a href="">
    panel->TreeMain->setCurrentItem(TopItem(panel->TreeMain, QStringLiteral("a")));
    QTreeWidgetItem *href = nullptr;
    for (int i = 0; i < panel->Tree->topLevelItemCount(); ++i)
        if (panel->Tree->topLevelItem(i)->text(0) == u"href")
            href = panel->Tree->topLevelItem(i);
    ASSERT_TRUE(href) << panel->TitlePanel->text().toStdString() << " " << panel->Tree->topLevelItemCount();
    panel->Tree->setCurrentItem(href);
    panel->TreeDblClick();
    EXPECT_EQ(h.Caret(), QPoint(3, 1)) << h.Text().toStdString();
    EXPECT_EQ(h.Text().count(QStringLiteral("href")), 1);
    // JavaScript Complete: document lists createElement, never Node's members.
    panel->cbxSelect->setCurrentText(QStringLiteral("JavaScript Complete"));
    QTreeWidgetItem *objects = TopItem(panel->TreeMain, QStringLiteral("Objects"));
    ASSERT_TRUE(objects);
    QTreeWidgetItem *document = nullptr;
    for (int i = 0; i < objects->childCount(); ++i)
        if (objects->child(i)->text(0) == u"document")
            document = objects->child(i);
    ASSERT_TRUE(document);
    panel->TreeMain->setCurrentItem(document);
    const int loads = panel->MemberLoads;
    panel->MainNodeSelected(document); // selecting it again loads nothing
    EXPECT_EQ(panel->MemberLoads, loads);
    EXPECT_FALSE(panel->Tree->findItems(QStringLiteral("createElement"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    EXPECT_TRUE(panel->Tree->findItems(QStringLiteral("appendChild"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
}

// The view follows the active document's dialect: an XHTML document chosen
// after an HTML 5 one lists XHTML 1.0, whose "br" is written closed.
TEST(LanguageBrowserProgram, FollowsTheActiveDocumentAndClosesEmptyTagsInXhtml)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<!DOCTYPE html>\r\n\r\n")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActWinObjects")));
    ASSERT_TRUE(h.WaitFor([&] { return TpnObjects::Instance() != nullptr; }, 2000));
    TpnObjects *panel = TpnObjects::Instance();
    EXPECT_EQ(panel->cbxSelect->currentText(), QStringLiteral("HTML 5"));
    ASSERT_TRUE(h.Open(h.WriteFile(
        QStringLiteral("x.html"),
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n<body>\r\n\r\n</body>\r\n")));
    EXPECT_TRUE(h.WaitFor([&] { return panel->cbxSelect->currentText() == u"XHTML 1.0"; }, 2000))
        << panel->cbxSelect->currentText().toStdString();
    QTreeWidgetItem *br = TopItem(panel->TreeMain, QStringLiteral("br"));
    ASSERT_TRUE(br);
    h.SetCaret(0, 2);
    panel->TreeMain->setCurrentItem(br);
    panel->TreeMainDblClick();
    EXPECT_TRUE(h.Text().contains(QStringLiteral("<body>\r\n<br />\r\n")) || h.Text().contains(QStringLiteral("<body>\n<br />\n")))
        << h.Text().toStdString();
}

TEST(LibraryProgram, SnippetsWithPromptsAndStructuresSurviveARestart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("page.php"), "sel\n")));
    TSnippetLibrary *lib = ProgramSnippetLibrary();
    ASSERT_TRUE(lib);
    TFolderCollectionItem *folder = lib->Folders().AddFolder(QStringLiteral("Lists"));
    folder->Snippets.AddSnippet(QStringLiteral("List"), QStringLiteral("<ul class=\"%[Name]%\">"), 0x4000 | 0x8000 | 'U',
                                QStringLiteral("ul"), QStringLiteral("</ul><!-- %[name]% -->"));
    LibraryChanged(&h.Window());
    ASSERT_TRUE(h.Run(QStringLiteral("ActLibrary")));
    ASSERT_TRUE(h.WaitFor([] { return TpnLibrary::Instance() != nullptr; }, 2000));
    TpnLibrary *panel = TpnLibrary::Instance();
    QTreeWidgetItem *node = panel->Tree->findItems(QStringLiteral("List"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_TRUE(node);
    panel->Tree->setCurrentItem(node);
    // A double-click asks "Name" once and wraps the selection.
    int asked = 0;
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *input = qobject_cast<QInputDialog *>(Dialog);
        ASSERT_TRUE(input);
        ++asked;
        EXPECT_EQ(input->labelText(), QStringLiteral("Name"));
        input->setTextValue(QStringLiteral("menu"));
        input->accept();
    });
    h.SetCaret(0, 0);
    h.Keys(QStringLiteral("Shift+End"));
    panel->TreeDblClick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<ul class=\"menu\">sel</ul><!-- menu -->"))) << h.Text().toStdString();

    // A PHP structure ending in a line break, listed in the PHP menu.
    ASSERT_TRUE(PhpStructures());
    PhpStructures()->AddItem(QStringLiteral("Echo"), QStringLiteral("echo 1;\r\n"), QString(), 0, QString());
    ASSERT_TRUE(PhpStructures()->Save());
    EXPECT_EQ(h.Window().ListEntries(QStringLiteral("ListPHPSnippets")), QStringList({"Echo"}));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.Restart());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("b.php"), "")));
    EXPECT_EQ(h.Window().ListEntries(QStringLiteral("ListPHPSnippets")), QStringList({"Echo"}));
    h.Window().ListClick(QStringLiteral("ListPHPSnippets"), 0);
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("echo 1;\r\n")) || h.Text().startsWith(QStringLiteral("echo 1;\n")))
        << h.Text().toStdString();
    EXPECT_EQ(h.Caret().y(), 1);
    TSnippetLibrary *again = ProgramSnippetLibrary();
    ASSERT_TRUE(again);
    ASSERT_TRUE(FindFolderByPath(again->Folders(), QStringLiteral("Lists")));
    EXPECT_EQ(FindFolderByPath(again->Folders(), QStringLiteral("Lists"))->Snippets.At(0)->CallWord, QStringLiteral("ul"));
}

// A snippet's call word expands as a code template (Ctrl+J) in a document
// opened before the snippet was made and in one opened after, and its
// shortcut inserts it; each asks its prompt once.
TEST(LibraryProgram, CallWordAndShortcutExpandWithTheirPrompts)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("before.html"), "")));
    TSnippetLibrary *lib = ProgramSnippetLibrary();
    ASSERT_TRUE(lib);
    TFolderCollectionItem *folder = lib->Folders().AddFolder(QStringLiteral("Lists"));
    folder->Snippets.AddSnippet(QStringLiteral("List"), QStringLiteral("<ul class=\"%[Name]%\">"),
                                TextToShortCut(QStringLiteral("Ctrl+Alt+U")),
                                QStringLiteral("ul"), QStringLiteral("</ul>"));
    LibraryChanged(&h.Window());
    const auto expectOnePrompt = [&](const char *Answer) {
        TProgramHarness::AnswerNextDialog([Answer](QWidget *Dialog) {
            auto *input = qobject_cast<QInputDialog *>(Dialog);
            ASSERT_TRUE(input);
            EXPECT_EQ(input->labelText(), QStringLiteral("Name"));
            input->setTextValue(QString::fromLatin1(Answer));
            input->accept();
        });
    };
    for (const char *file : {"", "after.html"}) {
        if (*file)
            ASSERT_TRUE(h.Open(h.WriteFile(QString::fromLatin1(file), "")));
        h.Type(QStringLiteral("ul"));
        expectOnePrompt("menu");
        h.Keys(QStringLiteral("Ctrl+J"));
        EXPECT_TRUE(h.WaitFor([&] { return h.Text().startsWith(QStringLiteral("<ul class=\"menu\"></ul>")); }, 2000))
            << file << ": " << h.Text().toStdString();
        EXPECT_EQ(h.Caret(), QPoint(17, 0));
        expectOnePrompt("nav");
        // Shortcuts reach the main window's table while it is the active
        // window, as the user's would after the prompt closed.
        h.Window().activateWindow();
        ASSERT_TRUE(h.WaitFor([&] { return h.Window().isActiveWindow(); }, 2000));
        h.Editor()->setFocus();
        // A real key press is announced as a possible shortcut first; the
        // shortcut table takes it there (the press that follows is then
        // swallowed by the platform's delivery, which a synthetic click
        // does not reproduce).
        QKeyEvent announce(QEvent::ShortcutOverride, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &announce);
        EXPECT_TRUE(h.WaitFor([&] { return h.Text().contains(QStringLiteral("<ul class=\"menu\"><ul class=\"nav\"></ul></ul>")); }, 2000))
            << file << ": " << h.Text().toStdString();
    }
}

// The folders open in the Library panel are open again after a restart.
TEST(LibraryProgram, OpenFoldersStayOpenAcrossARestart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TSnippetLibrary *lib = ProgramSnippetLibrary();
    ASSERT_TRUE(lib);
    lib->Folders().AddFolder(QStringLiteral("Open"))->Snippets.AddSnippet(QStringLiteral("s"), QStringLiteral("x"), 0,
                                                                          QString(), QString());
    lib->Folders().AddFolder(QStringLiteral("Shut"))->Snippets.AddSnippet(QStringLiteral("t"), QStringLiteral("y"), 0,
                                                                          QString(), QString());
    LibraryChanged(&h.Window());
    ASSERT_TRUE(h.Run(QStringLiteral("ActLibrary")));
    ASSERT_TRUE(h.WaitFor([] { return TpnLibrary::Instance() != nullptr; }, 2000));
    TpnLibrary::Instance()->Tree->topLevelItem(0)->setExpanded(true);
    ASSERT_TRUE(h.Restart());
    TSnippetLibrary *again = ProgramSnippetLibrary();
    ASSERT_TRUE(again);
    ASSERT_EQ(again->Folders().Count(), 2);
    EXPECT_TRUE(again->Folders().At(0)->Expanded);
    EXPECT_FALSE(again->Folders().At(1)->Expanded);
    ASSERT_TRUE(h.WaitFor([] { return TpnLibrary::Instance() != nullptr; }, 2000));
    EXPECT_TRUE(TpnLibrary::Instance()->Tree->topLevelItem(0)->isExpanded());
}

// Double-clicking the attribute "href" of the main item "a": inside an "a"
// tag or just after one the caret goes to its attribute (or the attribute is
// added); elsewhere the attribute is written at the caret.
TEST(LanguageBrowserProgram, AttributeGoesToTheTagAtOrJustBeforeTheCaret)
{
    struct
    {
        const char *Line;
        int Column; // the caret, 0-based
        const char *After;
        int CaretAfter;
    } cases[] = {
        {"<a href=\"\">x</a>", 2, "<a href=\"\">x</a>", 3},       // inside the tag
        {"<a href=\"\">x</a>", 11, "<a href=\"\">x</a>", 3},      // just after its ">"
        {"<a>x</a>", 3, "<a href=\"\">x</a>", -1},                // just after, no href yet: added
        {"<b>x</b>", 3, "<b>href=\"\"x</b>", 9},                  // after another tag: written there
        {"<a href=\"\">x</a> y", 16, "<a href=\"\">x</a>href=\"\" y", 22}, // after "</a>"
    };
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Open(h.WriteFile(QStringLiteral("page.html"), "<!DOCTYPE html>\r\n\r\n")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActWinObjects")));
    ASSERT_TRUE(h.WaitFor([&] { return TpnObjects::Instance() != nullptr; }, 2000));
    TpnObjects *panel = TpnObjects::Instance();
    for (const auto &c : cases) {
        h.SetCaret(0, 1);
        h.Keys(QStringLiteral("Shift+End"));
        h.Editor()->Editor().SetSelText(QString::fromLatin1(c.Line)); // as it stands, nothing closed by typing
        h.SetCaret(c.Column, 1);
        panel->TreeMain->setCurrentItem(TopItem(panel->TreeMain, QStringLiteral("a")));
        const QList<QTreeWidgetItem *> href = panel->Tree->findItems(QStringLiteral("href"), Qt::MatchExactly);
        ASSERT_EQ(href.size(), 1);
        panel->Tree->setCurrentItem(href[0]);
        panel->TreeDblClick();
        const QString line = h.Text().section(QLatin1Char('\n'), 1, 1).remove(QLatin1Char('\r'));
        EXPECT_EQ(line.toStdString(), c.After) << c.Line << " @" << c.Column;
        if (c.CaretAfter >= 0)
            EXPECT_EQ(h.Caret(), QPoint(c.CaretAfter, 1)) << c.Line << " @" << c.Column;
    }
}
