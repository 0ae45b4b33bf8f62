/*
 * Tests TEasySelStrings, which reads a PainterView's current selection as a list of strings. The
 * cases cover stream selections cut from lines by column, tabs expanded to display columns and
 * mapped back to characters, and block selections taken per row from rowSelection, per display row
 * once wrapping is on. They also cover Clear, which counts a delete on the view except while the
 * view is being destroyed.
 */
#include "painterview.h"
#include "selstrings.h"

#include <gtest/gtest.h>

TEST(SelStrings, StreamSelectionLines)
{
    PainterView view;
    for (const char *s : {"first line", "middle", "last line", "other"})
        view.lines.Add(QString::fromLatin1(s));
    // The list reads the view live: later changes to selType and selRect change what this same sel
    // returns, with no refresh call.
    TEasySelStrings sel(&view);
    // Before selType is set nothing counts as selected, and Get on a missing row gives an empty
    // string.
    EXPECT_EQ(sel.Count(), 0);
    EXPECT_EQ(sel.Get(0), QString());

    view.selType = TEasySelectionType::slStream;
    struct Case
    {
        TEasySelRect r;
        QStringList lines;
    };
    // The last case starts at column 12, past the end of "first line" (10 characters), so its
    // first row is empty and its second row takes columns 0 to 4 of "middle".
    const Case cases[] = {
        {{6, 0, 9, 2}, {QStringLiteral("line"), QStringLiteral("middle"), QStringLiteral("last line")}},
        {{2, 1, 5, 1}, {QStringLiteral("ddl")}},
        {{4, 1, 10, 1}, {QStringLiteral("le    ")}}, // past the end: padded to the width
        {{12, 0, 4, 1}, {QString(), QStringLiteral("midd")}},
    };
    for (const Case &c : cases) {
        view.selRect = c.r;
        EXPECT_EQ(sel.Strings(), c.lines) << c.r.Left << "," << c.r.Top;
    }
    EXPECT_EQ(sel.Get(-1), QString());
    EXPECT_EQ(sel.Get(5), QString());
}

TEST(SelStrings, TabsAreTurnedIntoCharacterPositions)
{
    PainterView view;
    view.needTabs = true;
    view.lines.Add(QStringLiteral("\tab\tcd"));
    view.selType = TEasySelectionType::slStream;
    view.selRect = {8, 0, 17, 0}; // display columns: "ab" at 8, tab to 16, "cd" at 16
    TEasySelStrings sel(&view);
    // The first tab puts "ab" at column 8, so columns 8 to 17 cover "ab", the whole second tab and
    // one character of "cd".
    EXPECT_EQ(sel.Get(0), QStringLiteral("ab\tc"));
}

TEST(SelStrings, ColumnBlockRowsAndClear)
{
    PainterView view;
    for (const char *s : {"abcdef", "ab", "abcdefgh"})
        view.lines.Add(QString::fromLatin1(s));
    view.selType = TEasySelectionType::slBlock;
    view.selRect = {2, 0, 5, 2};
    view.rowSelection = std::map<int, std::pair<int, int>>{{0, {2, 5}}, {1, {2, 5}}, {2, {3, 3}}};
    TEasySelStrings sel(&view);
    EXPECT_EQ(sel.Strings(), (QStringList{QStringLiteral("cde"), QStringLiteral("   "), QString()}));

    view.wrap = true;
    view.wrapList.Add(new TEasyWrapItem{0, 3, 0, false});
    view.wrapList.Add(new TEasyWrapItem{0, EasyMaxInt, 3, false});
    view.wrapList.Add(new TEasyWrapItem{1, EasyMaxInt, 0, false});
    view.wrapList.Add(new TEasyWrapItem{2, EasyMaxInt, 0, false});
    view.firstRow = 1;
    view.lastRow = 3;
    // The expected strings show that row ranges index into the whole line: row 1's 3..5 on
    // "abcdef" gives "de", and row 3's 6..8 on "abcdefgh" gives "gh".
    view.rowSelection = std::map<int, std::pair<int, int>>{{1, {3, 5}}, {2, {0, 1}}, {3, {6, 8}}};
    EXPECT_EQ(sel.Count(), 3) << "display rows, not lines";
    EXPECT_EQ(sel.Strings(), (QStringList{QStringLiteral("de"), QStringLiteral("a"), QStringLiteral("gh")}));

    // Delete and Insert are called only to show that they leave the view's delete counter at zero.
    sel.Delete(0);
    sel.Insert(0, QStringLiteral("x"));
    EXPECT_EQ(view.deleted, 0) << "read-only list";
    sel.Clear();
    EXPECT_EQ(view.deleted, 1);
    view.destroying = true;
    sel.Clear();
    EXPECT_EQ(view.deleted, 1) << "nothing deleted while the view goes away";
}
