// Brackets around the caret in the running program: the pair marked follows
// the text as it is edited.
#include "programharness.h"

#include "childform.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

#include <gtest/gtest.h>

// A line added above the brackets moves them down: the pair around the
// caret is the one in the text below, found there after the edit (a stored
// list kept the brackets at their old lines and marked nothing or a wrong
// pair).
TEST(Brackets, ThePairAroundTheCaretFollowsLinesAddedAbove)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("pair.js"), "function f() {\n"
                                                               "  return g(1, 2);\n"
                                                               "}\n"
                                                               "var x = [3];\n");
    ASSERT_NE(h.Open(file), nullptr);
    TCustomEasyEditSource *src = h.Active()->EditSource();
    ASSERT_TRUE(h.WaitFor([src] { return !src->LineParsePending() && src->ParserStr() >= 4; }, 10000));
    TEasyEdit &e = h.Editor()->Editor();
    ASSERT_TRUE(e.Options() & eoHighlightBrackets);
    h.SetCaret(12, 1); // inside g(1, 2)
    h.Wait(100);
    EXPECT_EQ(e.OpenBracket(), QPoint(10, 1));
    EXPECT_EQ(e.CloseBracket(), QPoint(15, 1));

    const struct
    {
        const char *what;
        QPoint caret, open, close;
    } cases[] = {
        {"the call's parentheses", {12, 3}, {10, 3}, {15, 3}},
        {"the function's braces", {1, 3}, {13, 2}, {0, 4}},
        {"the array's brackets", {9, 5}, {8, 5}, {10, 5}},
    };
    // Two lines added at the top, typed as a user would.
    h.SetCaret(0, 0);
    h.Key(Qt::Key_Return);
    h.Key(Qt::Key_Return);
    h.Wait(300);
    ASSERT_EQ(src->Strings().Get(3), QStringLiteral("  return g(1, 2);"));
    for (const auto &c : cases) {
        h.SetCaret(c.caret.x(), c.caret.y());
        h.Wait(100);
        EXPECT_EQ(e.OpenBracket(), c.open) << c.what;
        EXPECT_EQ(e.CloseBracket(), c.close) << c.what;
    }
    // And gone again: the pair moves back up.
    h.SetCaret(0, 2);
    h.Key(Qt::Key_Backspace);
    h.Key(Qt::Key_Backspace);
    h.Wait(300);
    h.SetCaret(12, 1);
    h.Wait(100);
    EXPECT_EQ(e.OpenBracket(), QPoint(10, 1));
    EXPECT_EQ(e.CloseBracket(), QPoint(15, 1));
}
