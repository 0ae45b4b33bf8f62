/*
 * Tests TTabStopList. By default there is a stop every 8 columns. Explicit stops are parsed from
 * text, and the last gap repeats after the final stop. Rejected texts leave the previous stops in
 * place. Screen columns and character indices of lines with tabs map both ways, and the cached
 * variants carry state between calls on one line.
 */
#include "easystrings.h"
#include "tabstops.h"

#include <gtest/gtest.h>

TEST(TabStops, StopsAndPrevious)
{
    TTabStopList tabs;
    EXPECT_EQ(tabs.Get(0), 8);
    EXPECT_EQ(tabs.Get(8), 16);
    // At the int maximum no further stop fits, so the value itself comes back.
    EXPECT_EQ(tabs.Get(2147483647), 2147483647);
    EXPECT_EQ(tabs.GetPrev(12), 8);
    EXPECT_EQ(tabs.GetPrev(8), 0);
    EXPECT_EQ(tabs.GetPrev(0), 0);
    EXPECT_EQ(tabs.GetPrev(17), 16);

    tabs.SetTabStops("4,6");
    // After stops 4 and 6 the gap of 2 repeats (8, 10, 12), so columns 0-3 go to 4 and columns 4-5
    // go to 6.
    const int expected[] = {4, 4, 4, 4, 6, 6, 8, 8, 10, 10, 12};
    for (int col = 0; col < 11; ++col)
        EXPECT_EQ(tabs.GetStop(col), expected[col]) << col;
    EXPECT_EQ(tabs.GetPrev(5), 4);
    EXPECT_EQ(tabs.GetPrev(9), 8);
    // Far columns are computed, not walked to.
    EXPECT_EQ(tabs.Get(1000000001), 1000000002);

    // Quotes and spaces are accepted around and between the numbers.
    tabs.SetTabStops("\"3\" 7, 9");
    EXPECT_EQ(tabs.Tabs(), (std::vector<int>{3, 7, 9}));
    // The last gap, 9-7=2, repeats, so the stop after 9 is 11.
    EXPECT_EQ(tabs.Get(9), 11);
    // Empty fields of the comma text name no stop.
    tabs.SetTabStops("2,,5,");
    EXPECT_EQ(tabs.Tabs(), (std::vector<int>{2, 5}));
}

TEST(TabStops, BadStopsKeepTheOldOnes)
{
    // Stops must be positive integers in strictly ascending order, and each bad text must throw
    // with exactly this message.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"4,2", "Invalid Tab Stop"},
        {"4,4", "Invalid Tab Stop"},
        {"0", "Invalid Tab Stop"},
        {"-3", "Invalid Tab Stop"},
        {"4,x", "'x' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        TTabStopList tabs;
        tabs.SetTabStops("5");
        try {
            tabs.SetTabStops(c.text);
            ADD_FAILURE() << c.text;
        } catch (const ETabStopError &e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
        EXPECT_EQ(tabs.TabStops(), "5");
        EXPECT_EQ(tabs.Get(0), 5);
    }
    TTabStopList tabs;
    tabs.SetTabStops("3");
    // Empty text restores the default 8-column stops.
    tabs.SetTabStops("");
    EXPECT_EQ(tabs.Get(0), 8);
    EXPECT_EQ(tabs.Get(8), 16);
}

TEST(TabStops, PositionMapping)
{
    TTabStopList tabs;
    const QString line = "\tx";
    for (int col = 0; col < 8; ++col) {
        int aLen = -1, dif = -1;
        // Every column 0-7 falls inside the tab at index 0; aLen stays 7 and dif is the column's
        // offset into the tab.
        EXPECT_EQ(tabs.PosToRealPos(line, col, aLen, dif), 0);
        EXPECT_EQ(aLen, 7);
        EXPECT_EQ(dif, col);
    }
    int aLen = -1, dif = -1;
    EXPECT_EQ(tabs.PosToRealPos(line, 8, aLen, dif), 1);
    EXPECT_EQ(aLen, 0);
    // Past the end, columns map one to one: 'x' is at column 8, index 1, so column 12 is index 5.
    EXPECT_EQ(tabs.PosToRealPos(line, 12, aLen, dif), 5);  // beyond the end
    EXPECT_EQ(tabs.RealPosToPos(line, 1), 8);
    EXPECT_EQ(tabs.RealPosToPos(line, 4), 11);
    EXPECT_EQ(tabs.RealPosToPos("ab\tc", 3), 8);
    EXPECT_EQ(tabs.PosToRealPos("ab\tc", 1, aLen, dif), 1);

    tabs.SetTabStops("4");
    // The tab at index 0 fills 4 columns, 'a' lands at column 4, and the second tab fills columns
    // 5-7.
    EXPECT_EQ(tabs.GetRealString("\ta\t"), "    a   ");
}

// The run-of-calls variants agree with the plain mappings.
TEST(TabStops, CachedMappingsAgree)
{
    TTabStopList tabs;
    tabs.SetTabStops("3,5");
    TEasyStrings lines;
    lines.SetText("a\t\tbc\td\t\n\n\t");
    for (int line = 0; line < lines.Count(); ++line) {
        const QString s = lines.GetStr(line);
        int nextP = -1, len = -1, p = -1;
        for (int col = 0; col < 30; ++col) {
            int aLen = 0, dif = 0;
            // nextP, len and p carry state between calls on the same line, so they start at -1 for
            // each line.
            EXPECT_EQ(tabs.PosToRealPosCache(lines, line, col, nextP, len, p), tabs.PosToRealPos(s, col, aLen, dif))
                << line << ":" << col;
        }
        int res = -1;
        len = p = -1;
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(tabs.RealPosToPosCache(s, i, int(s.size()), res, len, p), tabs.RealPosToPos(s, i))
                << line << ":" << i;
    }
}
