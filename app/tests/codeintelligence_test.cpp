// Code intelligence in the running program: the outline follows the
// language at the caret, parameter hints open and close, declarations are
// found, the preview follows the caret, completion rows carry their images.
#include "programharness.h"

#include "childform.h"
#include "dataactions.h"
#include "datamain.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easypopup.h"
#include "mainform.h"
#include "outlinepanel.h"
#include "panexplorer.h"
#include "previewhost.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

namespace {

// Turns the code explorer on only when its action is unchecked, since triggering a checked toggle
// would turn it off again. Returns null when the action or the panel does not exist, or when the
// panel never becomes visible within the harness wait.
TOutlinePanel *ShowOutline(TProgramHarness &H)
{
    QAction *a = H.Action(QStringLiteral("ActCodeExplorer"));
    if (!a)
        return nullptr;
    if (!a->isChecked())
        a->trigger();
    TOutlinePanel *panel = H.Window().findChild<TOutlinePanel *>();
    if (!panel || !H.WaitFor([panel] { return panel->isVisible(); }))
        return nullptr;
    return panel;
}

} // namespace

TEST(CodeIntelligence, TheOutlineFollowsTheLanguageAtTheCaretAndRebuildsOnlyAfterEdits)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString page = h.WriteFile(QStringLiteral("site/page.html"),
                                     "<html>\n<head>\n<style>\n"
                                     "body { color: red; }\n"
                                     "p { margin: 0; }\n"
                                     "</style>\n</head>\n<body>\n<p>text</p>\n</body>\n</html>\n");
    ASSERT_NE(h.Open(page), nullptr);
    TOutlinePanel *panel = ShowOutline(h);
    ASSERT_NE(panel, nullptr);
    h.SetCaret(1, 8); // in <p>
    // The key press moves the caret one column on, to column 2, which is still inside the tag.
    h.Key(Qt::Key_Right);
    ASSERT_TRUE(h.WaitFor([panel] { return panel->Explorer().CurrentLang == OutlineHTML; }))
        << panel->Explorer().CurrentLang;
    h.SetCaret(3, 3); // in the style block
    h.Key(Qt::Key_Right);
    EXPECT_TRUE(h.WaitFor([panel] { return panel->Explorer().CurrentLang == OutlineCSS; }))
        << panel->Explorer().CurrentLang;
    // Arrow keys within the style sheet change nothing the outline shows.
    h.Wait(50);
    // The 50 ms wait lets any rebuild still pending from the switch to CSS run first. The count
    // taken here then changes only through what the following keys cause.
    const int before = panel->ExecuteCount();
    for (int i = 0; i < 4; ++i)
        h.Key(Qt::Key_Right);
    h.Key(Qt::Key_Down);
    h.Wait(50);
    EXPECT_EQ(panel->ExecuteCount(), before);
    // An edit does.
    h.Type(QStringLiteral("x"));
    h.Key(Qt::Key_Left);
    EXPECT_TRUE(h.WaitFor([panel, before] { return panel->ExecuteCount() > before; }));
}

TEST(CodeIntelligence, FindDeclarationGoesToThePhpFunctionAndToAClassInAnIncludedFile)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString lib = h.WriteFile(QStringLiteral("site/lib/Shop.php"),
                                    "<?php\nnamespace Lib;\n\nclass Shop {\n  function open() {}\n}\n");
    const QString main = h.WriteFile(QStringLiteral("site/main.php"),
                                     "<?php\n"
                                     "require_once 'lib/Shop.php';\n"
                                     "use Lib\\Shop;\n"
                                     "\n"
                                     "function greet($name) {\n"
                                     "  return 'Hi ' . $name;\n"
                                     "}\n"
                                     "echo greet('you');\n"
                                     "$s = new Shop();\n");
    ASSERT_NE(h.Open(main), nullptr);
    h.SetCaret(7, 7); // in "greet" of the call
    h.Key(Qt::Key_Right);
    ASSERT_TRUE(h.Run(QStringLiteral("ActFindDeclaration")));
    EXPECT_EQ(h.Caret().y(), 4) << h.Caret().x();
    EXPECT_EQ(h.Active()->FName, main);

    h.SetCaret(11, 8); // in "Shop" after "new"
    h.Key(Qt::Key_Left);
    ASSERT_TRUE(h.Run(QStringLiteral("ActFindDeclaration")));
    // The declaration lives in the required file, so the test waits for that file to become the
    // active document before reading the caret.
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() && h.Active()->FName == lib; })) << h.Active()->FName.toStdString();
    EXPECT_EQ(h.Caret(), QPoint(0, 3));
}

TEST(CodeIntelligence, TheParameterHintClosesAfterTheCallAndOnEscapeAndCompletionOpensAgain)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/app.js"), "var n = 1;\n")), nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    h.SetCaret(0, 1);
    h.Type(QStringLiteral("parseInt("));
    ASSERT_TRUE(h.WaitFor([&] { return e.HintShowing(); }));
    const QString first = e.PopupHint()->Caption();
    // The caption marks the current parameter with "{\b ...}". Right after the "(" the first
    // parameter, the string, is the bold one.
    EXPECT_TRUE(first.contains(QStringLiteral("{\\b string"))) << first.toStdString();
    // The bold parameter follows the caret.
    h.Type(QStringLiteral("s, "));
    ASSERT_TRUE(e.HintShowing());
    // After "s, " the caret is in the second argument, so the bold mark moves to the optional
    // radix.
    EXPECT_TRUE(e.PopupHint()->Caption().contains(QStringLiteral("{\\b  [radix}")))
        << e.PopupHint()->Caption().toStdString();
    // Past the call's ")" the hint closes.
    h.Type(QStringLiteral("10)"));
    EXPECT_TRUE(h.WaitFor([&] { return !e.HintShowing(); }));
    // Completion is no longer held back by a hint.
    h.Type(QStringLiteral(";\n"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActShowAutoComplete")));
    EXPECT_TRUE(h.WaitFor([&] { return e.PopupListShowing(); }));
    h.Key(Qt::Key_Escape);
    ASSERT_TRUE(h.WaitFor([&] { return !e.PopupListShowing(); }));
    // Escape closes a hint as well.
    h.Type(QStringLiteral("alert("));
    ASSERT_TRUE(h.WaitFor([&] { return e.HintShowing(); }));
    h.Key(Qt::Key_Escape);
    EXPECT_TRUE(h.WaitFor([&] { return !e.HintShowing(); }));
}

TEST(CodeIntelligence, CompletionRowsShowTheirImages)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/index.html"), "<html>\n<body>\n\n</body>\n</html>\n")),
              nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    h.SetCaret(0, 2);
    h.Type(QStringLiteral("<"));
    // Typing "<" is given 2 s to open the list by itself. After that the list is asked for through
    // the action.
    if (!h.WaitFor([&] { return e.PopupListShowing(); }, 2000))
        ASSERT_TRUE(h.Run(QStringLiteral("ActShowAutoComplete")));
    ASSERT_TRUE(h.WaitFor([&] { return e.PopupListShowing(); }));
    TEasyListBox *list = e.PopupListBox();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->Images(), nullptr);
    ASSERT_GT(list->Items().size(), 0);
    const int index = list->GetImageIndex(0);
    // The image index of the first row must address an existing image in the list's image set.
    ASSERT_GE(index, 0);
    ASSERT_LT(index, list->Images()->Count());
    const QImage &image = list->Images()->Images[size_t(index)];
    ASSERT_FALSE(image.isNull());
    // The row paints its image at the left of the row.
    const QImage shot = list->viewport()->grab().toImage();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The row must be wider than its image square plus a margin. Otherwise the background sample
    // taken near the right edge would fall on the image.
    ASSERT_GT(shot.width(), row.height() + 4);
    // The background colour is sampled 2 pixels from the right edge, at the vertical centre of the
    // first row.
    const QColor background = shot.pixelColor(shot.width() - 2, row.center().y());
    int differing = 0;
    // Counts the pixels in a square at the left of the row, one row-height wide, that differ from
    // the background. The y range is clipped to the grab in case the row is cut off.
    for (int x = 0; x < row.height(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (y >= 0 && y < shot.height() && shot.pixelColor(x, y) != background)
                ++differing;
    EXPECT_GT(differing, 20);
}

TEST(CodeIntelligence, TheStyleSheetPreviewGoesToTheRuleClickedInTheEditor)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TChildForm *w = h.Open(h.WriteFile(QStringLiteral("site/style.css"),
                                       "body {\n  color: red;\n}\n\np {\n  margin: 0;\n}\n\nh1 {\n  color: blue;\n}\n"));
    ASSERT_NE(w, nullptr);
    // Tab index 2 is the third bottom tab, which shows the editor and the preview together.
    w->TabSet->setCurrentIndex(2); // the editor above the preview
    TPreviewHost *host = TPreviewHost::Of(w);
    ASSERT_NE(host, nullptr);
    // The preview is ready once its engine exists and has a page URL. The file behind that URL
    // must stay the same after each click.
    ASSERT_TRUE(h.WaitFor([&] { return host->Engine() && !host->Engine()->Url().isEmpty(); }));
    const QString page = host->Engine()->Url().toLocalFile();
    ASSERT_FALSE(page.isEmpty()) << host->Engine()->Url().toString().toStdString();
    // A click in the third rule.
    h.SetCaret(4, 9);
    TEasyEditWidget *ed = h.Editor();
    const QRect caret = ed->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret rectangle from the input method query is in widget coordinates. Subtracting the
    // viewport's position turns it into a point in the viewport for the click.
    const QPoint at = caret.center() - ed->viewport()->pos();
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(h.WaitFor([&] { return host->Engine()->Url().fragment() == QLatin1String("2"); }))
        << host->Engine()->Url().toString().toStdString();
    EXPECT_EQ(host->Engine()->Url().toLocalFile(), page);
    // and in the first.
    h.SetCaret(2, 1);
    const QPoint first = ed->inputMethodQuery(Qt::ImCursorRectangle).toRect().center() - ed->viewport()->pos();
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    EXPECT_TRUE(h.WaitFor([&] { return host->Engine()->Url().fragment() == QLatin1String("0"); }))
        << host->Engine()->Url().toString().toStdString();
}

TEST(CodeIntelligence, ColourFunctionsInStyleSheetsArePaintedOnTheirColour)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The program reads colour functions and short hex values through the
    // style-sheet reader (0-based positions here).
    EXPECT_EQ(CssColorValueAt(QStringLiteral("c: rgb(255, 0, 0);"), 5), QStringLiteral("#FF0000"));
    // Position 8 is the "a" of "#abc". Each digit of the short form is doubled, so a becomes AA.
    EXPECT_EQ(CssColorValueAt(QStringLiteral("color: #abc;"), 8), QStringLiteral("#AABBCC"));
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/colours.css"), "p {\n  color: rgb(0, 200, 0);\n}\n")), nullptr);
    h.SetCaret(0, 2);
    const auto greenPixels = [&] {
        // Converting to RGB32 makes each pixel compare as opaque, so it can equal qRgb(0, 200, 0)
        // exactly. More than 50 such pixels means an area painted in the colour, not just a few
        // edge pixels.
        const QImage shot = h.Editor()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == qRgb(0, 200, 0))
                    ++n;
        return n;
    };
    EXPECT_TRUE(h.WaitFor([&] { return greenPixels() > 50; })) << greenPixels();
}

namespace {

// The rows of the open completion list, after Trigger is typed at the caret;
// asks for the list when typing alone does not open it.
QStringList CompletionRowsAfter(TProgramHarness &H, const QString &Trigger)
{
    TEasyEdit &e = H.Editor()->Editor();
    H.Type(Trigger);
    if (!H.WaitFor([&] { return e.PopupListShowing(); }, 2000))
        H.Run(QStringLiteral("ActShowAutoComplete"));
    // Returns an empty list when no completion list shows even after asking, or when the editor
    // has no list box.
    if (!H.WaitFor([&] { return e.PopupListShowing(); }) || !e.PopupListBox())
        return {};
    return e.PopupListBox()->Items();
}

bool HasRow(const QStringList &Rows, const QString &Name)
{
    // Name must stand alone: the characters beside it must not be word characters or hyphens, and
    // case is ignored. So "center" does not match the row "text-center", and "color" does not
    // match "currentcolor".
    const QRegularExpression word(QStringLiteral("(^|[^\\w-])") + QRegularExpression::escape(Name)
                                      + QStringLiteral("($|[^\\w-])"),
                                  QRegularExpression::CaseInsensitiveOption);
    return std::any_of(Rows.begin(), Rows.end(), [&](const QString &row) { return word.match(row).hasMatch(); });
}

} // namespace

TEST(CodeIntelligence, CompletionOffersCurrentHtmlElementsAndTheCssColourKeywords)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/index.html"),
                                 "<!DOCTYPE html>\n<html>\n<body>\n\n</body>\n</html>\n")),
              nullptr);
    h.SetCaret(0, 3);
    const QStringList tags = CompletionRowsAfter(h, QStringLiteral("<"));
    ASSERT_TRUE(HasRow(tags, QStringLiteral("section"))) << tags.join(u'\n').toStdString();
    for (const char *obsolete : {"marquee", "blink", "center", "acronym", "frameset"})
        EXPECT_FALSE(HasRow(tags, QLatin1String(obsolete))) << obsolete;
    // Escape closes this list before the style sheet opens.
    h.Key(Qt::Key_Escape);

    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/style.css"), "a {\n  \n}\n")), nullptr);
    h.SetCaret(2, 1);
    const QStringList values = CompletionRowsAfter(h, QStringLiteral("color: "));
    ASSERT_FALSE(values.isEmpty());
    for (const char *keyword : {"rebeccapurple", "currentcolor", "transparent", "inherit"})
        EXPECT_TRUE(HasRow(values, QLatin1String(keyword))) << keyword << "\n" << values.join(u'\n').toStdString();
}
