// Code help as a user meets it in the running program: parameter hints that
// close when the caret leaves them, Find Declaration from the menus, chosen
// functions with their hint, typing aids of JSX and style sheets, the preview
// copy of a page, the user's fonts and the outline's popup menu.
#include "programharness.h"

#include "childform.h"
#include "doctyping.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easypopup.h"
#include "mainform.h"
#include "newdocs.h"
#include "outlinepanel.h"
#include "previewhost.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// Fetches the active editor through the harness, so after another Open it must be called again to
// reach the new document's editor, as the getElementById part below does.
TEasyEdit &EditOf(TProgramHarness &H) { return H.Editor()->Editor(); }

// Types Call as keys and waits for the parameter hint to show; false when no hint appears within
// WaitFor's default time.
bool OpenHint(TProgramHarness &H, const QString &Call)
{
    H.Type(Call);
    return H.WaitFor([&] { return EditOf(H).HintShowing(); });
}

} // namespace

// Three ways out of a call are checked in turn: the caret moving up, a click elsewhere and the
// focus going to another widget. Before the second and third, a fresh "alert(" call is typed on a
// new line.
TEST(CodeHelp, TheParameterHintClosesWhenTheCaretOrTheFocusLeavesTheCall)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/app.js"), "var n = 1;\nvar m = 2;\n\n")), nullptr);
    TEasyEdit &e = EditOf(h);
    h.SetCaret(0, 2);
    // Ctrl+Space opens the list while the hint shows.
    ASSERT_TRUE(OpenHint(h, QStringLiteral("parseInt(")));
    // Escape may close the hint along with the list, so the hint is reopened by typing "(" when it
    // is gone. The check that follows is then about leaving the call, not about the list.
    ASSERT_TRUE(h.Run(QStringLiteral("ActShowAutoComplete")));
    EXPECT_TRUE(h.WaitFor([&] { return e.PopupListShowing(); }));
    h.Key(Qt::Key_Escape);
    ASSERT_TRUE(h.WaitFor([&] { return !e.PopupListShowing(); }));
    if (!e.HintShowing()) {
        ASSERT_TRUE(OpenHint(h, QStringLiteral("(")));
    }
    // The caret moves up, out of the call.
    h.Key(Qt::Key_Up);
    EXPECT_TRUE(h.WaitFor([&] { return !e.HintShowing(); }));

    // A click elsewhere in the text.
    h.SetCaret(0, 2);
    h.Key(Qt::Key_End);
    ASSERT_TRUE(OpenHint(h, QStringLiteral("\nalert(")));
    h.SetCaret(2, 0);
    TEasyEditWidget *ed = h.Editor();
    const QPoint at = ed->inputMethodQuery(Qt::ImCursorRectangle).toRect().center() - ed->viewport()->pos();
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(h.WaitFor([&] { return !e.HintShowing(); }));

    // Leaving the editor.
    h.SetCaret(0, 2);
    h.Key(Qt::Key_End);
    ASSERT_TRUE(OpenHint(h, QStringLiteral("\nalert(")));
    // A line edit in the main window takes the focus from the editor. EXPECT rather than ASSERT
    // lets the delete below run even when the hint stays open.
    QLineEdit *other = new QLineEdit(&h.Window());
    other->show();
    other->setFocus();
    EXPECT_TRUE(h.WaitFor([&] { return !e.HintShowing(); }));
    delete other;
}

// Cart.php is only written to disk, never opened; it is reached through main.php's require_once. A
// match is a window whose FName equals lib's path.
TEST(CodeHelp, FindDeclarationFromTheMenusGoesToMethodsAndStaticCallsThroughIncludes)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.WriteFile(QStringLiteral("site/lib/Cart.php"),
                "<?php\n"
                "class Cart {\n"
                "  public function add($item) {}\n"
                "  public static function make() { return new Cart(); }\n"
                "}\n");
    const QString main = h.WriteFile(QStringLiteral("site/main.php"),
                                     "<?php\n"
                                     "require_once 'lib/Cart.php';\n"
                                     "$cart = new Cart();\n"
                                     "$cart->add(1);\n"
                                     "Cart::make();\n");
    // The full path that the opened window's FName must equal.
    const QString lib = h.Path(QStringLiteral("site/lib/Cart.php"));
    ASSERT_NE(h.Open(main), nullptr);
    // The method after "->", from the main menu's command.
    h.SetCaret(8, 3);
    h.Key(Qt::Key_Right);
    ASSERT_TRUE(h.Run(QStringLiteral("ActFindDeclaration")));
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName == lib; }));
    EXPECT_EQ(h.Caret().y(), 2);
    // The static call, from the editor's context menu.
    ASSERT_NE(h.Open(main), nullptr);
    h.SetCaret(7, 4);
    h.Key(Qt::Key_Right);
    QMenu *popup = h.Window().MenuByName(QStringLiteral("PopupMenu"));
    ASSERT_NE(popup, nullptr);
    QAction *find = h.Action(QStringLiteral("ActFindDeclaration"));
    ASSERT_NE(find, nullptr);
    // The same action object must be in the editor's popup menu, not merely an action with the
    // same text.
    EXPECT_TRUE(popup->actions().contains(find));
    TEasyEditWidget *ed = h.Editor();
    const QPoint at = ed->inputMethodQuery(Qt::ImCursorRectangle).toRect().center() - ed->viewport()->pos();
    QTest::mouseClick(ed->viewport(), Qt::RightButton, Qt::NoModifier, at);
    ASSERT_TRUE(h.WaitFor([&] { return popup->isVisible(); }));
    EXPECT_TRUE(find->isVisible() && find->isEnabled());
    // The popup is closed and the action fired directly, so the test needs no click on the menu
    // item's position.
    popup->hide();
    find->trigger();
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName == lib; }));
    EXPECT_EQ(h.Caret().y(), 3);
}

TEST(CodeHelp, AChosenJavaScriptFunctionGetsItsBracketsAndHint)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/app.js"), "function greetUser(name, greeting) {}\n\n")), nullptr);
    TEasyEdit &e = EditOf(h);
    h.SetCaret(0, 1);
    h.Type(QStringLiteral("greetU"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActShowAutoComplete")));
    ASSERT_TRUE(h.WaitFor([&] { return e.PopupListShowing(); }));
    h.Key(Qt::Key_Return);
    ASSERT_TRUE(h.WaitFor([&] { return h.Text().contains(QStringLiteral("\ngreetUser()")); }))
        << h.Text().toStdString();
    EXPECT_EQ(h.Caret(), QPoint(10, 1));
    EXPECT_TRUE(h.WaitFor([&] { return e.HintShowing(); }));
    h.Key(Qt::Key_Escape);

    // getElementById opens the list of the page's ids again, between its
    // brackets.
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/page.html"),
                                 "<html><body>\n<p id=\"note\">x</p>\n<script>\n\n</script>\n</body></html>\n")),
              nullptr);
    TEasyEdit &page = EditOf(h);
    h.SetCaret(0, 3);
    h.Type(QStringLiteral("document.getElementB"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActShowAutoComplete")));
    ASSERT_TRUE(h.WaitFor([&] { return page.PopupListShowing(); }));
    h.Key(Qt::Key_Return);
    ASSERT_TRUE(h.WaitFor([&] { return h.Text().contains(QStringLiteral("document.getElementById()")); }))
        << h.Text().toStdString();
    // "document.getElementById(" is 24 characters, so column 24 is between the inserted brackets.
    EXPECT_EQ(h.Caret(), QPoint(24, 3));
    EXPECT_TRUE(h.WaitFor([&] { return page.PopupListShowing(); }));
    // The typing engine's CodeStrings holds the entries the list offers; each id is quoted, so
    // "note" appears as 'note'.
    const QStringList ids = TDocumentTyping::Of(h.Active())->Engine.CodeStrings;
    ASSERT_TRUE(ids.contains(QStringLiteral("'note'"))) << ids.join(u'|').toStdString();
    h.Key(Qt::Key_Return);
    EXPECT_TRUE(h.WaitFor([&] { return h.Text().contains(QStringLiteral("document.getElementById('note')")); }))
        << h.Text().toStdString();
}

TEST(CodeHelp, TypingTheEndOfAJsxOpeningTagAddsItsEndTag)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/view.jsx"), "const v = (\n  \n);\n")), nullptr);
    h.SetCaret(2, 1);
    h.Type(QStringLiteral("<div>"));
    EXPECT_TRUE(h.WaitFor([&] { return h.Text().contains(QStringLiteral("  <div></div>\n")); })) << h.Text().toStdString();
    // 2 spaces plus "<div>" gives column 7, between the new tags.
    EXPECT_EQ(h.Caret(), QPoint(7, 1));
    // A tag that closes itself gets nothing.
    h.Key(Qt::Key_End);
    h.Type(QStringLiteral("<br/>"));
    // Read at once without waiting, so an end tag added late would also go unseen here.
    EXPECT_TRUE(h.Text().contains(QStringLiteral("  <div></div><br/>\n"))) << h.Text().toStdString();
}

TEST(CodeHelp, ABraceInAStyleSheetOpensThePropertyList)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/style.css"), "\n")), nullptr);
    TEasyEdit &e = EditOf(h);
    h.SetCaret(0, 0);
    h.Type(QStringLiteral("p {"));
    // Typing "{" also adds the closing brace.
    ASSERT_TRUE(h.Text().contains(QStringLiteral("}"))) << h.Text().toStdString();
    ASSERT_TRUE(h.WaitFor([&] { return e.PopupListShowing(); }));
    EXPECT_TRUE(TDocumentTyping::Of(h.Active())->Engine.CodeStrings.contains(QStringLiteral("color")));
    // The property chosen goes between the braces.
    h.Type(QStringLiteral("colo"));
    h.Key(Qt::Key_Return);
    EXPECT_TRUE(h.WaitFor([&] {
        return h.Text().startsWith(QStringLiteral("p {\n")) && h.Text().section(u'\n', 1, 1).trimmed() == QStringLiteral("color:");
    })) << h.Text().toStdString();
}

TEST(CodeHelp, ThePreviewCopyOfAPageLoadsProtocolRelativeAddressesOverHttps)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TChildForm *w = h.Open(h.WriteFile(QStringLiteral("site/page.html"),
                                       "<html><head><script src=\"//cdn.test/a.js\"></script></head>\n"
                                       "<body><a href='//x.test/'>//x.test</a></body></html>\n"));
    ASSERT_NE(w, nullptr);
    // The edit leaves the document unsaved, so the preview must use a copy.
    h.Type(QStringLiteral(" ")); // unsaved text goes through the preview copy
    w->TabSet->setCurrentIndex(1);
    TPreviewHost *host = TPreviewHost::Of(w);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(h.WaitFor([&] { return host->Engine() && !host->Engine()->Url().isEmpty(); }));
    const QString page = host->Engine()->Url().toLocalFile();
    // The loaded page must be that copy, not the document's own file.
    ASSERT_NE(page, w->FName);
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("src=\"https://cdn.test/a.js\""))) << text.toStdString();
    // Only the href attribute is rewritten to https; the link's text "//x.test" stays as typed.
    EXPECT_TRUE(text.contains(QStringLiteral("href='https://x.test/'>//x.test<"))) << text.toStdString();
}

TEST(CodeHelp, FontFamilyValuesOfferTheFontListsOfAFreshUser)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "p {\n  font-family: \n}\n")), nullptr);
    // "  font-family: " is 15 characters, so column 15 is after the space where a value goes.
    h.SetCaret(15, 1);
    ASSERT_TRUE(h.Run(QStringLiteral("ActShowAutoComplete")));
    // Read right after the command without waiting, so the list must already be filled.
    const QStringList offered = TDocumentTyping::Of(h.Active())->Engine.CodeStrings;
    EXPECT_TRUE(offered.contains(QStringLiteral("Arial, Helvetica, sans-serif"))) << offered.join(u'|').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Choose Font...")));
}

TEST(CodeHelp, SavingAPhpFileWithAnErrorMarksItsLine)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/ok.php"), "<?php\n$a = 1;\necho $a;\n")), nullptr);
    TCustomEasyEditSource *s = h.Active()->EditSource();
    h.Wait(300);
    // A negative line means no syntax error is marked.
    ASSERT_LT(s->InvalidSyntaxLine(), 0);
    h.SetCaret(7, 1);
    h.Key(Qt::Key_Backspace); // the ";" goes
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.WaitFor([s] { return s->InvalidSyntaxLine() >= 0; }, 10000));
    EXPECT_EQ(s->InvalidSyntaxLine(), 2);
}

TEST(CodeHelp, TheOutlinePopupOffersRefreshPreview)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/page.html"), "<html><body><p>x</p></body></html>\n")), nullptr);
    QAction *outline = h.Action(QStringLiteral("ActCodeExplorer"));
    ASSERT_NE(outline, nullptr);
    // Triggered only when unchecked, since a second trigger would hide the outline again.
    if (!outline->isChecked())
        outline->trigger();
    TOutlinePanel *panel = h.Window().findChild<TOutlinePanel *>();
    ASSERT_NE(panel, nullptr);
    QMenu *popup = panel->findChild<QMenu *>(QStringLiteral("OutlinePopup"));
    ASSERT_NE(popup, nullptr);
    QStringList entries;
    for (QAction *a : popup->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Only the first five entries are compared; the menu may have more after them.
    EXPECT_EQ(entries.mid(0, 5), (QStringList{QStringLiteral("&Open"), QStringLiteral("-"),
                                              QStringLiteral("Refresh Preview"), QStringLiteral("-"),
                                              QStringLiteral("Create &Selector...")}))
        << entries.join(u'|').toStdString();
}

// A built-in class's method and a property set on the fly have no place to
// go to: the lookup answers nothing (it reads no built-in class file, whose
// members have no position) and the caret stays.
TEST(CodeHelp, FindDeclarationOfANameDeclaredNowhereLeavesTheCaret)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/date.php"),
                                 "<?php\n"
                                 "$d = new DateTime();\n"
                                 "$d->format('Y');\n"
                                 "$d->x = 1;\n"
                                 "echo $d->x;\n")),
              nullptr);
    // {6, 2} is inside "format" on "$d->format('Y');"; {10, 4} is just after the "x" of "echo
    // $d->x;".
    const QPoint places[] = {{6, 2}, {10, 4}};
    for (const QPoint &at : places) {
        h.SetCaret(at.x() - 1, at.y());
        h.Key(Qt::Key_Right); // the command follows the caret's code
        ASSERT_TRUE(h.Run(QStringLiteral("ActFindDeclaration")));
        h.Wait(100);
        // The caret must still be where Right left it: the command changed nothing.
        EXPECT_EQ(h.Caret(), at) << at.x() << "," << at.y();
    }
}
