// Text scans: the exact end behaviour every code model relies on.
#include "langutil_scan.h"

#include <gtest/gtest.h>

namespace {

// One scan: Start is the position passed in, Expected the returned text, and EndPosition the
// position left behind.
struct ScanCase
{
    const char *Name;
    QString Text;
    int Start;
    QString Expected;
    int EndPosition;
};

// A set holding "<" alone, the stop character of the "until" scans.
const TCharSet Lt("<");

} // namespace

// CharAt is one-based, so 0 and Length + 1 lie outside. CharAtZeroBased reads indices 0 to Length
// - 1. CharBefore reads one-based Position - 1, so on "ab" positions 1 and 4 give character zero
// and 3 gives "b".
TEST(TextScan, CharAccessOutsideTheTextIsCharacterZero)
{
    EXPECT_EQ(CharAt(QString(), 1), QChar(0));
    EXPECT_EQ(CharAt(QStringLiteral("ab"), 0), QChar(0));
    EXPECT_EQ(CharAt(QStringLiteral("ab"), 3), QChar(0));
    EXPECT_EQ(CharAt(QStringLiteral("ab"), 2), QChar(u'b'));
    EXPECT_EQ(CharAtZeroBased(QStringLiteral("ab"), 0), QChar(u'a'));
    EXPECT_EQ(CharAtZeroBased(QStringLiteral("ab"), 2), QChar(0));
    EXPECT_EQ(CharAtZeroBased(QStringLiteral("ab"), -1), QChar(0));
    EXPECT_EQ(CharBefore(QStringLiteral("ab"), 1), QChar(0));
    EXPECT_EQ(CharBefore(QStringLiteral("ab"), 3), QChar(u'b'));
    EXPECT_EQ(CharBefore(QStringLiteral("ab"), 4), QChar(0));
}

TEST(TextScan, ForwardScansStopWhereDocumented)
{
    // ScanCharsInSet leaves the position on the first character outside the set: "abc1" from 1
    // yields "abc" and stops on 4, the "1". Letters outside ASCII, as in the second and third
    // cases, end a run.
    const ScanCase inSet[] = {
        {"run of letters", QStringLiteral("abc1"), 1, QStringLiteral("abc"), 4},
        {"non-Latin letter is never a member", QStringLiteral("caf\u00e9x"), 1, QStringLiteral("caf"), 4},
        {"letter above 255 stops the run", QStringLiteral("ab\u0436c"), 1, QStringLiteral("ab"), 3},
        {"start not in the set", QStringLiteral("1abc"), 1, QString(), 1},
        {"start below 1 moves nothing", QStringLiteral("abc"), 0, QString(), 0},
        {"start beyond the text", QStringLiteral("abc"), 4, QString(), 4},
    };
    for (const ScanCase &c : inSet) {
        int p = c.Start;
        EXPECT_EQ(ScanCharsInSet(c.Text, CharSets::Letters, p), c.Expected) << c.Name;
        EXPECT_EQ(p, c.EndPosition) << c.Name;
    }
    // ScanUntilCharInSet stops on the stop character, or at Length + 1 when there is none: "abcd"
    // from 2 yields "bcd" and 5. From 0 the returned text also takes in the stop, "ab<", while the
    // position still ends on 3.
    const ScanCase until[] = {
        {"stops before the stop character", QStringLiteral("ab<cd"), 1, QStringLiteral("ab"), 3},
        {"no stop: the rest, position Length + 1", QStringLiteral("abcd"), 2, QStringLiteral("bcd"), 5},
        {"from 0 the text includes the stop", QStringLiteral("ab<cd"), 0, QStringLiteral("ab<"), 3},
        {"a non-Latin character is passed over", QStringLiteral("\u0436<"), 1, QStringLiteral("\u0436"), 2},
    };
    for (const ScanCase &c : until) {
        int p = c.Start;
        EXPECT_EQ(ScanUntilCharInSet(c.Text, Lt, p), c.Expected) << c.Name;
        EXPECT_EQ(p, c.EndPosition) << c.Name;
    }
}

TEST(TextScan, BackwardScansStopWhereDocumented)
{
    // Backward, the position ends on the stop found, and the text is what lies after it up to the
    // start: "ab<cd" from 5 gives "cd" and 3. A start of 50 is read as the last character, and
    // with no stop the position ends at 0.
    const ScanCase back[] = {
        {"nearest stop before", QStringLiteral("ab<cd"), 5, QStringLiteral("cd"), 3},
        {"past the end starts at the last character", QStringLiteral("ab<cd"), 50, QStringLiteral("cd"), 3},
        {"no stop: whole text, position 0", QStringLiteral("abcd"), 4, QStringLiteral("abcd"), 0},
    };
    for (const ScanCase &c : back) {
        int p = c.Start;
        EXPECT_EQ(ScanUntilCharInSetBack(c.Text, Lt, p), c.Expected) << c.Name;
        EXPECT_EQ(p, c.EndPosition) << c.Name;
    }
    // ScanCharsInSetBack leaves the position just before the run: "12abc" from 5 gives "abc" and
    // stops on 2, the "2".
    const ScanCase runBack[] = {
        {"run ending at the position", QStringLiteral("12abc"), 5, QStringLiteral("abc"), 2},
        {"run to the start", QStringLiteral("abc"), 3, QStringLiteral("abc"), 0},
        // A start beyond the text is clamped, never read out of range.
        {"start beyond the text is clamped", QStringLiteral("1ab"), 1000, QStringLiteral("ab"), 1},
        {"start 0", QStringLiteral("ab"), 0, QString(), 0},
    };
    for (const ScanCase &c : runBack) {
        int p = c.Start;
        EXPECT_EQ(ScanCharsInSetBack(c.Text, CharSets::Letters, p), c.Expected) << c.Name;
        EXPECT_EQ(p, c.EndPosition) << c.Name;
    }
}

// The flag puts the set character in front of the result. Text without any set character gives an
// empty string either way.
TEST(TextScan, TextAfterLastCharInSet)
{
    const TCharSet slash("/");
    EXPECT_EQ(TextAfterLastCharInSet(QStringLiteral("a/b/c"), slash, false), QStringLiteral("c"));
    EXPECT_EQ(TextAfterLastCharInSet(QStringLiteral("a/b/c"), slash, true), QStringLiteral("/c"));
    EXPECT_EQ(TextAfterLastCharInSet(QStringLiteral("a/b/"), slash, false), QString());
    EXPECT_EQ(TextAfterLastCharInSet(QStringLiteral("a/b/"), slash, true), QStringLiteral("/"));
    EXPECT_EQ(TextAfterLastCharInSet(QStringLiteral("abc"), slash, true), QString());
}

TEST(TextScan, AnyStringForward)
{
    // Each case scans from 1. End is where the position is left, and Found is the reported match
    // flag.
    struct Case
    {
        const char *Name;
        QString Text;
        QStringList List;
        bool Include;
        QString Expected;
        int End;
        bool Found;
    } cases[] = {
        {"match", QStringLiteral("a-->b"), {QStringLiteral("-->")}, false, QStringLiteral("a"), 2, true},
        {"match included", QStringLiteral("a-->b"), {QStringLiteral("-->")}, true, QStringLiteral("a-->"), 5, true},
        {"no match stops on the last character", QStringLiteral("abc"), {QStringLiteral("x")}, false,
         QStringLiteral("ab"), 3, false},
        {"shorter wins at one position", QStringLiteral("abc"), {QStringLiteral("ab"), QStringLiteral("a")}, true,
         QStringLiteral("a"), 2, true},
        {"shorter wins in either order", QStringLiteral("abc"), {QStringLiteral("a"), QStringLiteral("ab")}, true,
         QStringLiteral("a"), 2, true},
        {"never past the end", QStringLiteral("xa"), {QStringLiteral("ab")}, false, QStringLiteral("x"), 2, false},
    };
    // Excluding the match leaves the position on its first character, so "a-->b" gives "a" and 2;
    // including it leaves the position after it, at 5. Without a match the scan stops on the last
    // character, not past it: "abc" gives "ab" and 3. Among strings starting at one position the
    // shortest wins, whatever the list order.
    for (const Case &c : cases) {
        int p = 1;
        bool found = false;
        EXPECT_EQ(ScanUntilAnyStringEx(c.Text, c.List, found, false, c.Include, p), c.Expected) << c.Name;
        EXPECT_EQ(p, c.End) << c.Name;
        EXPECT_EQ(found, c.Found) << c.Name;
    }
    // With the fourth argument true and no match, the result is empty and the position stays at 2.
    int p = 2;
    bool found = true;
    EXPECT_EQ(ScanUntilAnyStringEx(QStringLiteral("abc"), {QStringLiteral("x")}, found, true, false, p), QString());
    EXPECT_EQ(p, 2);
    EXPECT_FALSE(found);
    // A start beyond the text returns an empty string and moves the position back to the text's
    // length, 3.
    p = 9;
    EXPECT_EQ(ScanUntilAnyString(QStringLiteral("abc"), {QStringLiteral("a")}, false, p), QString());
    EXPECT_EQ(p, 3);
}

// A case-folding scanner finds what a plain one finds in the lower-cased
// text, at the same positions.
TEST(TextScan, AnyStringFoldCase)
{
    const QStringList list{QStringLiteral("@media"), QStringLiteral("{"), QStringLiteral("<!--")};
    // The second constructor argument turns on case folding. Find returns a one-based match
    // position, or 0 when there is none, and reports the matched length and the list index.
    const TAnyStringScanner folding(list, true), plain(list);
    // The non-ASCII capitals check that folding agrees with LowerCopy beyond ASCII. In "@medi{"
    // both scanners must still find the "{" at 6.
    const QString texts[] = {QStringLiteral("a @MEDIA x"), QStringLiteral("a @MeDiA{"), QStringLiteral("@medi{"),
                             QStringLiteral("x <!-- y"), QStringLiteral("\u0130 @M\u00C9DIA {"),
                             QStringLiteral("no stop")};
    for (const QString &t : texts) {
        for (int from : {1, 3}) {
            int foldLength = 0, foldIndex = -1, length = 0, index = -1;
            const int at = folding.Find(t, from, foldLength, foldIndex);
            EXPECT_EQ(at, plain.Find(LowerCopy(t), from, length, index)) << t.toStdString();
            EXPECT_EQ(foldLength, length);
            EXPECT_EQ(foldIndex, index);
        }
    }
    int length = 0, index = -1;
    // In "a @MEDIA x" the folding scanner finds "@media", list index 0, at 3, where the plain
    // scanner finds nothing.
    EXPECT_EQ(folding.Find(QStringLiteral("a @MEDIA x"), 1, length, index), 3);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(plain.Find(QStringLiteral("a @MEDIA x"), 1, length, index), 0);
}

TEST(TextScan, AnyStringBackward)
{
    int p = 6;
    // Backward, excluding the match leaves the position on its last character, 5 in "a<!--b";
    // including it leaves the position just before it, at 1. Without a match the scan stops on the
    // first character: "abcd" from 4 gives "bcd" and 1.
    EXPECT_EQ(ScanUntilAnyStringBack(QStringLiteral("a<!--b"), {QStringLiteral("<!--")}, false, p), QStringLiteral("b"));
    EXPECT_EQ(p, 5);
    p = 6;
    EXPECT_EQ(ScanUntilAnyStringBack(QStringLiteral("a<!--b"), {QStringLiteral("<!--")}, true, p),
              QStringLiteral("<!--b"));
    EXPECT_EQ(p, 1);
    p = 4;
    EXPECT_EQ(ScanUntilAnyStringBack(QStringLiteral("abcd"), {QStringLiteral("x")}, false, p), QStringLiteral("bcd"));
    EXPECT_EQ(p, 1);
    // Among strings ending at one character the shortest wins.
    p = 3;
    // "bc" and "c" both end on the "c" at 3; "c" wins, and the position ends at 2, just before it.
    EXPECT_EQ(ScanUntilAnyStringBack(QStringLiteral("abc"), {QStringLiteral("bc"), QStringLiteral("c")}, true, p),
              QStringLiteral("c"));
    EXPECT_EQ(p, 2);
}
