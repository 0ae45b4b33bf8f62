// Editing in the running program: the syntax-error mark after a fix, the
// command states a document pushes, macros that save, the smart button
// after automatic insertions and the comment commands after a dialog moved
// the selection.
#include "programharness.h"

#include "childform.h"
#include "childformmanager.h"
#include "hooks.h"
#include "mainform.h"
#include "smarttag.h"

#include "easyedit.h"
#include "displayoptions.h"
#include "easyeditdefs.h"
#include "easyeditwidget.h"
#include "easypopup.h"
#include "easysource.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace editing_e2e {

// The lines of Source that carry the editor's "Error" line style.
QList<int> ErrorStyledLines(TChildForm *W)
{
    const int err = W->Editor->Editor().LineStyles()->IndexOfName(QStringLiteral("Error"));
    QList<int> out;
    TCustomEasyEditSource *s = W->EditSource();
    for (int i = 0; i < s->Strings().Count(); ++i)
        if (err >= 0 && s->GetLineStyle(i) == err)
            out << i;
    return out;
}

bool Enabled(TProgramHarness &H, const char *Name)
{
    QAction *a = H.Action(QString::fromLatin1(Name));
    return a && a->isEnabled();
}

QByteArray FileBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pixels of Rect that differ between two pictures of the window.
int DifferentPixels(const QImage &A, const QImage &B, const QRect &Rect)
{
    const QImage a = A.copy(Rect).convertToFormat(QImage::Format_RGB32);
    const QImage b = B.copy(Rect).convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace editing_e2e

using namespace editing_e2e;

TEST(Editing, TheSyntaxErrorMarkGoesWhenTheFixAddsALine)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TChildForm *w = h.Open(h.WriteFile(QStringLiteral("broken.php"), "<?php\n$a = 1\n$b = 2;\necho $a + $b;\n"));
    ASSERT_NE(w, nullptr);
    TCustomEasyEditSource *s = w->EditSource();
    ASSERT_TRUE(h.WaitFor([s] { return s->InvalidSyntaxLine() >= 0; }, 10000));
    EXPECT_EQ(ErrorStyledLines(w), QList<int>{2});
    // The fix: ";" and a new line after "$a = 1".
    h.SetCaret(6, 1);
    h.Type(QStringLiteral(";\n"));
    ASSERT_TRUE(h.WaitFor([] { return !DocGetStatusText().contains(QStringLiteral("error on line")); }, 10000));
    h.Wait(1500);
    EXPECT_EQ(s->InvalidSyntaxLine(), -1);
    EXPECT_EQ(ErrorStyledLines(w), QList<int>{}) << "no line stays red after the fix";
}

TEST(Editing, TheSyntaxErrorHintShowsTheMessageWithItsBraces)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TChildForm *w = h.Open(h.WriteFile(QStringLiteral("braces.php"), "<?php\nif (1) {\n}\n}\necho 1;\n"));
    ASSERT_NE(w, nullptr);
    TEasyEdit &e = w->Editor->Editor();
    ASSERT_TRUE(h.WaitFor([&e] { return e.PopupHint()->HintWindow()->isVisible(); }, 10000));
    EXPECT_TRUE(e.PopupHint()->HintWindow()->ShownText().contains(QStringLiteral("Unmatched '}'")))
        << e.PopupHint()->HintWindow()->ShownText().toStdString();
}

TEST(Editing, TheHintOfAnErrorOnTheTopLineIsDrawnInsideTheEditor)
{
    // An error on the first line shown: there is no room above it inside
    // the editor, so the hint goes below it; the document tabs and whatever
    // else lies above the editor stay as they were, pixel for pixel.
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TChildForm *w = h.Open(h.WriteFile(QStringLiteral("first.php"), "<?php echo 1 echo 2;\n$b = 3;\necho $b;\n"));
    ASSERT_NE(w, nullptr);
    TEasyEdit &e = w->Editor->Editor();
    QWidget *view = w->Editor->viewport();
    TEasyHintWindow *hint = e.PopupHint()->HintWindow();
    const QRect viewRect(view->mapTo(&h.Window(), QPoint(0, 0)), view->size());
    // The band above the editor (the tab strip of the documents first).
    const QRect above(viewRect.left(), std::max(0, viewRect.top() - 48), viewRect.width(),
                      viewRect.top() - std::max(0, viewRect.top() - 48));
    ASSERT_GT(above.height(), 0);
    ASSERT_FALSE(hint->isVisible());
    const QImage before = h.GrabScreen();
    ASSERT_TRUE(h.WaitFor([s = w->EditSource()] { return s->InvalidSyntaxLine() == 0; }, 10000));
    ASSERT_TRUE(h.WaitFor([hint] { return hint->isVisible(); }, 5000));
    h.Wait(100);
    const QImage after = h.GrabScreen();
    EXPECT_EQ(DifferentPixels(after, before, above), 0) << "pixels changed above the editor";
    const QRect hintInWindow(hint->mapToGlobal(QPoint(0, 0)) - h.Window().mapToGlobal(QPoint(0, 0)), hint->size());
    EXPECT_TRUE(viewRect.contains(hintInWindow))
        << hintInWindow.y() << " " << hintInWindow.height() << " in " << viewRect.y() << " " << viewRect.height();
    // The hint is on the screen: the editor shows it.
    EXPECT_GT(DifferentPixels(after, before, hintInWindow), 0);
}

TEST(Editing, AnErrorTypedIntoALineIsMarkedWhenTheCaretLeavesIt)
{
    // The check runs when the caret leaves an edited line (the number of
    // lines unchanged): the first error's line takes the "Error" style and
    // its message shows above it, braces included.
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;
        int Line;
        const char *Typed;
        const char *Status;
        const char *Hint;
    };
    const TCase cases[] = {
        {"unmatched.js", "function f() {\n  var a = 1;\n  return a;\n\nf();\n", 3, "var b = 2;",
         "JavaScript error on line 1", "Unmatched '{'"},
        {"typo.php", "<?php\n$a = 1;\necho $a;\n", 2, "$b = 2 ", "error on line 3", "echo"},
    };
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TChildForm *w = h.Open(h.WriteFile(QString::fromLatin1(c.Name), c.Bytes));
        ASSERT_NE(w, nullptr);
        TCustomEasyEditSource *s = w->EditSource();
        TEasyEdit &e = w->Editor->Editor();
        h.Wait(1500); // a PHP file is checked as it opens
        ASSERT_EQ(s->InvalidSyntaxLine(), -1);
        h.SetCaret(0, c.Line);
        h.Type(QString::fromLatin1(c.Typed));
        h.Key(Qt::Key_Up);
        ASSERT_TRUE(h.WaitFor([s] { return s->InvalidSyntaxLine() >= 0; }, 10000));
        h.Wait(800);
        EXPECT_EQ(DocGetStatusText(), QString::fromLatin1(c.Status));
        EXPECT_EQ(ErrorStyledLines(w), QList<int>{s->InvalidSyntaxLine()});
        EXPECT_TRUE(e.PopupHint()->HintWindow()->isVisible());
        EXPECT_TRUE(e.PopupHint()->HintWindow()->ShownText().contains(QString::fromLatin1(c.Hint)))
            << e.PopupHint()->HintWindow()->ShownText().toStdString();
    }
}

TEST(Editing, ActivatingADocumentAndTheTypingPausePushTheDocumentsOwnStates)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TChildForm *page = h.Open(h.WriteFile(QStringLiteral("page.htm"), "<p>text</p>\n"));
    ASSERT_NE(page, nullptr);
    // Long enough for the deferred update after typing.
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text += "plain words on a line\n";
    TChildForm *notes = h.Open(h.WriteFile(QStringLiteral("notes.txt"), text));
    ASSERT_NE(notes, nullptr);
    const char *markup[] = {"ActHTMLParagraph", "ActH1", "ActHTMLBreak"};
    for (const char *name : markup)
        EXPECT_FALSE(Enabled(h, name)) << name << " in a text file after opening";
    // Back to the page and again to the text file.
    page->FormActivate();
    for (const char *name : markup)
        EXPECT_TRUE(Enabled(h, name)) << name << " in the page";
    notes->FormActivate();
    for (const char *name : markup)
        EXPECT_FALSE(Enabled(h, name)) << name << " in a text file after activating it";
    // Typing, then the pause after it.
    h.SetCaret(0, 500);
    // The first edit of a long text updates at once, later ones after a pause.
    h.Type(QStringLiteral("xy"));
    h.Wait(1000);
    for (const char *name : markup)
        EXPECT_FALSE(Enabled(h, name)) << name << " in a text file after the typing pause";
}

TEST(Editing, AFreshlyOpenedTextFileOffersNoFormattingMarkup)
{
    // Right after opening, before any caret move, the CSS formatting
    // commands of a plain text file are off: Bold put "<b></b>" into it.
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray text = "hello plain words\n";
    const QString file = h.WriteFile(QStringLiteral("plain.txt"), text);
    ASSERT_NE(h.Open(file), nullptr);
    h.Wait(300);
    for (const char *name : {"ActCSSBold", "ActCSSItalic", "ActCSSUnderline", "ActCSSCenter", "ActCSSTextColor"})
        EXPECT_FALSE(Enabled(h, name)) << name << " in a text file after opening";
    EXPECT_FALSE(h.Run(QStringLiteral("ActCSSBold")));
    EXPECT_FALSE(h.Text().contains(QStringLiteral("<b>"))) << h.Text().toStdString();
    EXPECT_FALSE(h.Modified());
    // A page keeps them.
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.htm"), "<p>text</p>\n")), nullptr);
    h.SetCaret(4, 0);
    h.Wait(300);
    EXPECT_TRUE(Enabled(h, "ActCSSBold"));
}

TEST(Editing, CloseAllWithNoToAllLeavesTheCommandsOfNoDocument)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    for (const char *name : {"one.htm", "two.htm", "three.htm"}) {
        ASSERT_NE(h.Open(h.WriteFile(QString::fromLatin1(name), "<p>x</p>\n")), nullptr);
        h.Type(QStringLiteral("y"));
    }
    ASSERT_TRUE(Enabled(h, "ActFileSave"));
    int answered = 0;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&answered] {
        QWidget *dlg = QApplication::activeModalWidget();
        if (auto *b = dlg ? dlg->findChild<QPushButton *>(QStringLiteral("btnNoToAll")) : nullptr) {
            ++answered;
            b->click();
        }
    });
    answer.start();
    ASSERT_TRUE(h.Run(QStringLiteral("ActCloseAll")));
    answer.stop();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(DocumentManager().ActiveChild(), nullptr);
    for (const char *name : {"ActFileSave", "ActSelectAll", "ActHTMLParagraph", "ActFind"})
        EXPECT_FALSE(Enabled(h, name)) << name << " with no document left";
}

TEST(Editing, SavingWhileRecordingMakesTheMacroSaveAfterEachRun)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("list.txt"), "a\n");
    ASSERT_NE(h.Open(file), nullptr);
    h.SetCaret(1, 0);
    ASSERT_TRUE(h.Run(QStringLiteral("ActMacroRecord")));
    h.Type(QStringLiteral("b"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActMacroRecord")));
    EXPECT_EQ(FileBytes(file), QByteArray("ab\n"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActMacroRun")));
    EXPECT_EQ(h.Text().left(3), QStringLiteral("abb"));
    EXPECT_FALSE(h.Modified()) << "the macro saved its document";
    EXPECT_EQ(FileBytes(file), QByteArray("abb\n"));
}

TEST(Editing, TheSmartButtonFollowsTheClosingTagAndTheCssBrace)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.htm"), "<body>\n\n</body>\n")), nullptr);
    h.SetCaret(0, 1);
    h.Type(QStringLiteral("<div>"));
    ASSERT_TRUE(h.Text().contains(QStringLiteral("<div></div>")));
    ASSERT_TRUE(SmartTagExists());
    EXPECT_TRUE(SmartTag().isVisible());
    EXPECT_EQ(SmartTag().SmartButtonType, sbtTagAutoComplete);
    SmartTag().CloseSmart();

    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site.css"), "\n")), nullptr);
    h.SetCaret(0, 0);
    h.Type(QStringLiteral("p {"));
    ASSERT_TRUE(h.Text().contains(u'}'));
    EXPECT_TRUE(SmartTag().isVisible());
    EXPECT_EQ(SmartTag().SmartButtonType, sbtCSSBraceComplete);
}

TEST(Editing, BlockCommentAfterTheSpellingCheckTogglesTheCommentItIsIn)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("page.htm"),
                                 "<p>Some text</p>\n<!-- a comment with the wordd here -->\n<p>end</p>\n")),
              nullptr);
    h.SetCaret(0, 0);
    // Let the caret's context be asked once where the check starts.
    h.Key(Qt::Key_Right);
    h.Key(Qt::Key_Left);
    QString shown;
    QTimer close;
    close.setInterval(20);
    QObject::connect(&close, &QTimer::timeout, [&shown] {
        QWidget *dlg = QApplication::activeModalWidget();
        if (!dlg)
            return;
        for (QPushButton *b : dlg->findChildren<QPushButton *>())
            if (b->text().remove(u'&') == QStringLiteral("Close")) {
                shown = dlg->objectName();
                b->click();
                return;
            }
    });
    close.start();
    ASSERT_TRUE(h.Run(QStringLiteral("ActSpellCheck")));
    close.stop();
    ASSERT_EQ(h.Editor()->Editor().SelText(), QStringLiteral("wordd"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActBlockComment")));
    EXPECT_EQ(h.Text().count(QStringLiteral("<!--")), 0) << h.Text().toStdString();
    EXPECT_TRUE(h.Text().contains(QStringLiteral(" a comment with the wordd here ")));
}

TEST(Editing, EndOnAnIndentedEmptyLineStaysAfterTheIndentation)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("f.js"), "function f() {\n    go();\n}\n")), nullptr);
    h.SetCaret(9, 1);
    h.Type(QStringLiteral("\n"));
    ASSERT_EQ(h.Editor()->Editor().Lines()->Get(2), QStringLiteral("    "));
    h.Key(Qt::Key_Home);
    h.Key(Qt::Key_End);
    EXPECT_EQ(h.Caret(), QPoint(4, 2));
    h.Type(QStringLiteral("x();"));
    EXPECT_EQ(h.Editor()->Editor().Lines()->Get(2), QStringLiteral("    x();"));
    // A line with text still ends where its text ends.
    h.SetCaret(0, 1);
    h.Key(Qt::Key_End);
    EXPECT_EQ(h.Caret(), QPoint(9, 1));
}

TEST(Editing, ShiftSpaceAndShiftEnterTypeBlanksAndBreaksInCode)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const struct
    {
        const char *File;
        const char *Text;
        QPoint Caret;
        bool Code; // a blank and a line break; else "&nbsp;" and a break tag
    } cases[] = {
        {"a.js", "var a = 1;\n", QPoint(10, 0), true},
        {"b.php", "<?php\n$a = 1;\n?>\n<p>x</p>\n", QPoint(7, 1), true},
        {"c.htm", "<p>x</p>\n<script>\nvar a = 1;\n</script>\n", QPoint(10, 2), true},
        {"d.htm", "<p>x</p>\n", QPoint(4, 0), false},
    };
    for (const auto &c : cases) {
        ASSERT_NE(h.Open(h.WriteFile(QString::fromLatin1(c.File), c.Text)), nullptr) << c.File;
        h.SetCaret(c.Caret.x(), c.Caret.y());
        const int lines = h.Editor()->Editor().LineCount();
        h.Key(Qt::Key_Space, Qt::ShiftModifier);
        h.Key(Qt::Key_Return, Qt::ShiftModifier);
        const QString text = h.Text();
        if (c.Code) {
            EXPECT_FALSE(text.contains(QStringLiteral("&nbsp;"))) << c.File;
            EXPECT_FALSE(text.contains(QStringLiteral("<br"))) << c.File;
            EXPECT_EQ(h.Editor()->Editor().LineCount(), lines + 1) << c.File;
            EXPECT_EQ(h.Caret().y(), c.Caret.y() + 1) << c.File;
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("&nbsp;"))) << c.File;
            EXPECT_TRUE(text.contains(QStringLiteral("<br"))) << c.File;
        }
    }
}

TEST(Editing, MarkdownKeepsTheTrailingBlanksOfALineBreak)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("notes.md"), "first\nsecond\n")), nullptr);
    h.SetCaret(5, 0);
    h.Type(QStringLiteral("  "));
    h.SetCaret(0, 1);
    EXPECT_EQ(h.Editor()->Editor().Lines()->Get(0), QStringLiteral("first  "));
    // Other documents still lose them.
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("notes.txt"), "first\nsecond\n")), nullptr);
    h.SetCaret(5, 0);
    h.Type(QStringLiteral("  "));
    h.SetCaret(0, 1);
    EXPECT_EQ(h.Editor()->Editor().Lines()->Get(0), QStringLiteral("first"));
}

TEST(Editing, LineCommentTogglesTheSelectedLinesAndTheCaretLineExactly)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString text = QStringLiteral("if (a) {\r\n  b();\r\n  c();\r\n}\r\nendif;\r\nfunction hi(name) {\r\n  return \"Hi \" + name;\r\n}\r\n");
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("t.js"), text.toUtf8())), nullptr);
    const QString original = h.Text();
    auto selectFourLines = [&h] {
        h.SetCaret(0, 0);
        for (int i = 0; i < 4; ++i)
            h.Key(Qt::Key_Down, Qt::ShiftModifier);
    };
    selectFourLines();
    ASSERT_TRUE(h.Run(QStringLiteral("ActLineComment")));
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("//if (a) {\r\n//  b();\r\n//  c();\r\n//}\r\nendif;\r\n")))
        << h.Text().toStdString();
    selectFourLines();
    ASSERT_TRUE(h.Run(QStringLiteral("ActLineComment")));
    EXPECT_EQ(h.Text(), original);
    // Without a selection, the caret's whole line, twice.
    h.SetCaret(15, 6);
    ASSERT_TRUE(h.Run(QStringLiteral("ActLineComment")));
    EXPECT_EQ(h.Editor()->Editor().Lines()->Get(6), QStringLiteral("  // return \"Hi \" + name;"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActLineComment")));
    EXPECT_EQ(h.Text(), original);
}

TEST(Editing, EachLineStyleReadsInTheLightAndTheDarkInterfaceStyle)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TChildForm *w = h.Open(h.WriteFile(QStringLiteral("page.php"), "<?php\n$a = 1\n$b = 2;\necho $a + $b;\n"));
    ASSERT_NE(w, nullptr);
    TCustomEasyEditSource *s = w->EditSource();
    TEasyEdit &e = w->Editor->Editor();
    // A bookmarked line and the syntax-error line; the caret elsewhere.
    h.SetCaret(0, 0);
    ASSERT_TRUE(h.Run(QStringLiteral("ActBookmark")));
    ASSERT_TRUE(h.WaitFor([s] { return s->InvalidSyntaxLine() == 2; }, 10000));
    h.SetCaret(0, 3);
    // The strongest contrast between a pixel of Line's text area and the
    // line's background: the glyphs' cores carry the text colour.
    auto textContrast = [&](int Line) {
        const QImage img = w->Editor->viewport()->grab().toImage();
        const int top = e.TextPointToPixel(QPoint(0, Line)).y();
        const int bottom = e.TextPointToPixel(QPoint(0, Line + 1)).y();
        const TEasyColor back = e.LineStyles()->GetItem(s->GetLineStyle(Line)).BackColor();
        double best = 1;
        for (int y = std::max(0, top); y < bottom && y < img.height(); ++y)
            for (int x = e.TextLeft(); x < e.TextLeft() + 60 && x < img.width(); ++x)
                best = std::max(best, EasyContrastRatio(EasyFromQColor(img.pixelColor(x, y)), back));
        return best;
    };
    for (const int style : {0, 2, 3, 0}) { // Flat Blue, Flat Dark, Flat Dark Blue, and back
        h.Window().ListClick(QStringLiteral("InterfaceStyleList"), style);
        h.Wait(100);
        ASSERT_GE(s->GetLineStyle(0), 0);
        EXPECT_GE(textContrast(0), 4.5) << "the bookmarked line in interface style " << style;
        EXPECT_GE(textContrast(2), 4.5) << "the error line in interface style " << style;
        if (qEnvironmentVariableIsSet("VELLUMO_SHOTS"))
            h.Grab().save(QStringLiteral("%1/linestyles-%2.png").arg(qEnvironmentVariable("VELLUMO_SHOTS")).arg(style));
    }
}

TEST(Editing, TheDocumentsOwnIndentationDrivesEnterTabAndPaste)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray twoBlanks = "function a() {\n  if (x) {\n    go();\n  }\n}\n\nfunction b() {\n  return 1;\n}\n";
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("two.js"), twoBlanks)), nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    // Tab at the start of the empty line: one level of two blanks.
    h.SetCaret(0, 5);
    h.Key(Qt::Key_Tab);
    EXPECT_EQ(e.Lines()->Get(5), QStringLiteral("  "));
    h.Key(Qt::Key_Tab);
    EXPECT_EQ(e.Lines()->Get(5), QStringLiteral("    "));
    // Enter after an opening brace: one level deeper.
    h.SetCaret(14, 6);
    h.Type(QStringLiteral("\n"));
    EXPECT_EQ(e.Lines()->Get(7), QStringLiteral("  "));
    // Text indented by three blanks a level comes in at two.
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("paste.js"), twoBlanks)), nullptr);
    TEasyEdit &p = h.Editor()->Editor();
    QApplication::clipboard()->setText(QStringLiteral("if (y) {\n   z();\n   if (w) {\n      v();\n   }\n}\n"));
    h.SetCaret(0, 5);
    ASSERT_TRUE(h.Run(QStringLiteral("ActPaste")));
    EXPECT_EQ(p.Lines()->Get(6), QStringLiteral("  z();"));
    EXPECT_EQ(p.Lines()->Get(8), QStringLiteral("    v();"));
    // A document indented by four blanks keeps four.
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("four.js"), "function a() {\n    go();\n}\n\n")), nullptr);
    h.SetCaret(0, 3);
    h.Key(Qt::Key_Tab);
    EXPECT_EQ(h.Editor()->Editor().Lines()->Get(3), QStringLiteral("    "));
}

// A file with LF and CR LF lines: joining two lines keeps the break that
// remains, and undo gives the file back byte for byte.
TEST(Editing, JoiningLinesOfMixedBreaksAndUndoSaveTheOwnBreaks)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray original = "first\r\nsecond\nthird\r\nfourth\n";
    const QString file = h.WriteFile(QStringLiteral("mixed.txt"), original);
    ASSERT_NE(h.Open(file), nullptr);
    h.SetCaret(5, 0);
    h.Key(Qt::Key_Delete);
    h.SetCaret(0, 2);
    h.Key(Qt::Key_Backspace);
    ASSERT_EQ(h.Text().left(11), QStringLiteral("firstsecond"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActUndo")));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    EXPECT_EQ(FileBytes(file), original);
    h.SetCaret(6, 1);
    h.Key(Qt::Key_Delete);
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    EXPECT_EQ(FileBytes(file), QByteArray("first\r\nsecondthird\r\nfourth\n"));
    h.SetCaret(5, 0);
    h.Key(Qt::Key_Delete);
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    EXPECT_EQ(FileBytes(file), QByteArray("firstsecondthird\r\nfourth\n"));
}
