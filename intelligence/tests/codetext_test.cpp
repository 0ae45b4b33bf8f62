// The code text of a source and the parts of it read near a position: the
// same characters as the whole text gives, whatever breaks the lines had.
#include "codetext.h"
#include "easystrings.h"

#include <gtest/gtest.h>

TEST(CodeTextParts, MidReadsTheSameCharactersAsTheWholeText)
{
    TEasyStrings lines;
    lines.SetText(QStringLiteral("abc\n\nde\r\nfghij\rk"));
    const QString whole = CodeText(lines);
    ASSERT_EQ(whole, QStringLiteral("abc\r\n\r\nde\r\nfghij\r\nk\r\n"));
    struct TCase
    {
        int Position, Length;
    };
    const TCase cases[] = {
        {0, 3}, {0, 5}, {2, 4}, {3, 1}, {4, 1}, {4, 6}, {7, 3}, {9, 12}, {11, 100},
        {20, 5}, {21, 1}, {22, 3}, {40, 2}, {0, 0}, {-1, 3},
    };
    for (const TCase &c : cases) {
        const QString expected = c.Position < 0 ? QString() : whole.mid(c.Position, c.Length);
        EXPECT_EQ(CodeTextMid(lines, c.Position, c.Length), expected) << c.Position << "," << c.Length;
    }
}

TEST(CodeTextParts, WindowHoldsWholeLinesAroundThePositionWithinTheBudget)
{
    TEasyStrings lines;
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("line %1 of the text\n").arg(i, 4, 10, QLatin1Char('0'));
    lines.SetText(text);
    const QString whole = CodeText(lines);
    const int budget = 4000;
    for (const int position : {0, 5, 20000, int(whole.size()) / 2, int(whole.size()) - 3, int(whole.size()) + 10}) {
        const TCodeTextWindow w = CodeTextWindow(lines, position, budget);
        EXPECT_EQ(w.Text, whole.mid(w.Offset, w.Text.size())) << position;
        EXPECT_LE(w.Text.size(), budget) << position;
        EXPECT_TRUE(w.Offset == 0 || whole.at(w.Offset - 1) == u'\n') << position;
        EXPECT_TRUE(w.Text.endsWith(QLatin1String("\r\n"))) << position;
        const int inside = std::min(position, int(whole.size()) - 1);
        EXPECT_GE(inside, w.Offset) << position;
        EXPECT_LT(inside, w.Offset + w.Text.size()) << position;
        // Most of the window lies before the position.
        if (w.Offset > 0 && w.Offset + w.Text.size() < whole.size())
            EXPECT_GT(inside - w.Offset, int(w.Text.size()) / 2) << position;
    }
    // A text within the budget comes whole.
    const TCodeTextWindow all = CodeTextWindow(lines, 100, int(whole.size()));
    EXPECT_EQ(all.Offset, 0);
    EXPECT_EQ(all.Text, whole);
    // Of a line longer than the budget (minified code), the part around the
    // position: three quarters before it, the line's break where it reaches
    // the end.
    TEasyStrings longLine;
    QString minified;
    for (int i = 0; minified.size() < 10000; ++i)
        minified += QStringLiteral("f%1();").arg(i);
    longLine.SetText(QStringLiteral("a\n") + minified + QStringLiteral("\nb\n"));
    const QString longWhole = CodeText(longLine);
    struct TCase
    {
        int Position, Offset, Size;
    };
    const int len = int(minified.size());
    const TCase cases[] = {
        {5000, 5000 - 3000, 4000},
        {3 + 100, 3, 4000},
        {3 + len, 3 + len - 3000, 3000 + 2},
    };
    for (const TCase &c : cases) {
        const TCodeTextWindow one = CodeTextWindow(longLine, c.Position, budget);
        EXPECT_EQ(one.Offset, c.Offset) << c.Position;
        EXPECT_EQ(one.Text.size(), c.Size) << c.Position;
        EXPECT_EQ(one.Text, longWhole.mid(one.Offset, one.Text.size())) << c.Position;
    }
}
