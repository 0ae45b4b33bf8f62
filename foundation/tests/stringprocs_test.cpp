#include "stringprocs.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct SearchCase {
    const char *what;
    int got;
    int expected;
};

TEST(StringSearch, PositionsFromEitherEnd)
{
    const QString s = QStringLiteral("abcab");
    const SearchCase cases[] = {
        {"LastPos finds the last", LastPos("ab", s), 4},
        {"LastPos in empty text", LastPos("ab", ""), 0},
        {"LastPos of empty SubStr", LastPos("", s), 0},
        {"LastPos of a longer SubStr", LastPos("abcabc", s), 0},
        {"LastPosFrom below the last hit", LastPosFrom("ab", s, 3), 1},
        {"LastPosFrom beyond the end clamps", LastPosFrom("ab", s, 99), 4},
        {"LastPosFrom with Start 0", LastPosFrom("ab", s, 0), 0},
        {"ReversePos", ReversePos("ab", s), 4},
        {"ReversePos not found", ReversePos("x", s), 0},
        {"LastPosBefore: hit at 4 ends after 4", LastPosBefore(s, "ab", 4), 1},
        {"LastPosBefore: hit at 4 ends at 5", LastPosBefore(s, "ab", 5), 4},
        {"LastPosBefore with Index 0", LastPosBefore(s, "ab", 0), 0},
        {"LastPosBefore with negative Index", LastPosBefore(s, "ab", -3), 0},
        {"PosFrom with Start 0 counts as 1", PosFrom(s, "ab", 0), 1},
        {"PosFrom after the first hit", PosFrom(s, "ab", 2), 4},
        {"PosFrom past the end", PosFrom(s, "ab", 6), 0},
        {"PosFrom of empty SubStr", PosFrom(s, "", 1), 0},
        {"CountSubstr does not overlap", CountSubstr("aa", "aaaa a"), 2},
        {"CountSubstr of empty SubStr", CountSubstr("", "abc"), 0},
        {"CountOccurrences stops at NUL", CountOccurrences(QString("ab") + QChar(0) + "ab", "ab"), 1},
        {"CountChar", CountChar(u'a', s), 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(ReverseText(QStringLiteral("abc")), QStringLiteral("cba"));
}

TEST(StringSearch, TextBetweenMarkers)
{
    const struct {
        const char *start, *end, *text, *expected;
    } cases[] = {
        {"A-", "-B", "A-x-B", "x"},
        {"A-", "", "A-x-B", "x-B"},
        {"", "-B", "A-x-B", "A-x"},
        {"Q", "-B", "A-x-B", ""},
        {"A-", "Q", "A-x-B", ""},
        {"-", "-", "a-b-c-d", "b"},      // end marker sought after the start marker
        {"x-", "A", "A-x-B", ""},        // end marker only before the start
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextBetween(c.start, c.end, c.text), QString(c.expected)) << c.text << " " << c.start;
    EXPECT_EQ(LeadingWhitespace(QStringLiteral("\t  \tx y")), QStringLiteral("\t  \t"));
    EXPECT_EQ(LeadingWhitespace(QStringLiteral("\nx")), QString());
}

TEST(StringSplit, ExplodeKeepsEveryPiece)
{
    EXPECT_EQ(ExplodeStr(".", "a..b"), QStringList({"a", "", "b"}));
    EXPECT_EQ(ExplodeStr(".", "a."), QStringList({"a", ""}));
    EXPECT_EQ(ExplodeStr(".", ""), QStringList({""}));
    EXPECT_EQ(ExplodeStr("", "a.b"), QStringList({"a.b"}));
    EXPECT_EQ(ExplodeStr("::", "a::b::"), QStringList({"a", "b", ""}));
    EXPECT_EQ(ExplodeStr(".", QString("a.b") + QChar(0) + ".c"), QStringList({"a", "b"}));
}

TEST(StringSplit, AnyDelimiterSkipsEmptyPieces)
{
    EXPECT_EQ(SplitByAnyDelimiter({",", ";"}, ",;,;"), QStringList());
    EXPECT_EQ(SplitByAnyDelimiter({",", ";"}, "a,b;;c,"), QStringList({"a", "b", "c"}));
    // On a tie the delimiter listed first wins: "ab" is consumed whole.
    EXPECT_EQ(SplitByAnyDelimiter({"ab", "a"}, "xabyaz"), QStringList({"x", "y", "z"}));
    EXPECT_EQ(SplitByAnyDelimiter({"a", "ab"}, "xabyaz"), QStringList({"x", "by", "z"}));
    // The earliest occurrence wins over the order of the list.
    EXPECT_EQ(SplitByAnyDelimiter({";", ","}, "a,b;c"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(SplitByAnyDelimiter({"", ","}, "a,b"), QStringList({"a", "b"}));
    EXPECT_EQ(SplitByAnyDelimiter({}, "abc"), QStringList({"abc"}));
    EXPECT_TRUE(StrInArray("b", {"a", "b"}));
    EXPECT_FALSE(StrInArray("B", {"a", "b"}));
}

TEST(TextPositions, OrderLineFirst)
{
    const QPoint a(5, 1), b(0, 2), same(5, 1);
    EXPECT_TRUE(TextPosAfter(b, a));
    EXPECT_FALSE(TextPosAfter(a, b));
    EXPECT_TRUE(TextPosAfter(QPoint(6, 1), a));
    EXPECT_EQ(MinTextPos(b, a), a);
    EXPECT_EQ(MaxTextPos(a, b), b);
    EXPECT_TRUE(SameTextPos(MinTextPos(a, same), a));
    EXPECT_FALSE(SameTextPos(a, QPoint(1, 5)));
    EXPECT_TRUE(IsValidTextPos(QPoint(0, 0)));
    EXPECT_FALSE(IsValidTextPos(QPoint(-1, 0)));
    EXPECT_FALSE(IsValidTextPos(QPoint(0, -1)));
}

TEST(FuzzyPath, CharactersInOrder)
{
    const struct {
        const char *query, *path;
        bool expected;
    } cases[] = {
        {"abc", "a/x/b/c.txt", true},
        {"ca", "a/x/b/c.txt", false},
        {"a c", "abc", true},
        {"a c", "ac", false},       // the blank needs a character of its own
        {"A/B", "a\\b", true},      // case and slash direction do not matter
        {"", "abc", false},
        {"a", "", false},
        {"abcd", "abc", false},
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89.txt", true}, // letters beyond ASCII fold too
        {"i", "\xc4\xb0.txt", true},            // capital dotted I lowers to i
    };
    for (const auto &c : cases)
        EXPECT_EQ(FuzzyPathMatch(c.query, c.path), c.expected) << c.query << " in " << c.path;
}

TEST(VariantText, KindsOfValue)
{
    EXPECT_EQ(VariantToText(QVariant()), QString());
    EXPECT_EQ(VariantToText(QVariant(QString())), QString());
    EXPECT_EQ(VariantToText(QVariant(QStringLiteral("abc"))), QStringLiteral("abc"));
    EXPECT_EQ(VariantToText(QVariant(qint64(-9000000000LL))), QStringLiteral("-9000000000"));
    EXPECT_EQ(VariantToText(QVariant(42u)), QStringLiteral("42"));
    EXPECT_EQ(VariantToText(QVariant(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(VariantToText(QVariant(QDateTime::currentDateTime())), QString());
}

TEST(OffsetToLine, CountsTwoCharactersPerLineBreak)
{
    const QStringList lines{"ab", "cd"};
    const struct {
        int offset, line, column;
    } cases[] = {{0, 0, 0}, {3, 0, 3}, {4, 1, 0}, {7, 1, 3}};
    for (const auto &c : cases) {
        int line = -9, column = -9;
        OffsetToLineIndex(lines, c.offset, line, column);
        EXPECT_EQ(line, c.line) << c.offset;
        EXPECT_EQ(column, c.column) << c.offset;
    }
    int line = -9, column = -9;
    OffsetToLineIndex(lines, 8, line, column); // beyond the text
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, -9);
}

TEST(VersionCompare, NumericPartsCompareAsNumbers)
{
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"1.10", "1.9", 1},           // not by character code
        {"1.9", "1.10", -1},
        {"2.0", "2.0", 0},
        {"1.0", "1.0.0", -1},         // a missing part is empty text
        {"1.0.0", "1.0", 1},
        {"10.0", "9.9.9", 1},
        {"1.01", "1.1", 0},           // leading zeros do not count
        {"1.123456789012345678901", "1.123456789012345678900", 1},
        {"1.0b", "1.0a", 1},          // non-numeric parts by character code
        {"1.a", "1.B", 1},
        {"", "0", -1},
    };
    for (const auto &c : cases) {
        const int r = CompareVersionStrings(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Excerpts, LineAroundIndex)
{
    const QString text = QStringLiteral("one\r\ntwo three\r\nfour");
    EXPECT_EQ(ExcerptLineAt(text, 8), QStringLiteral("two three"));
    EXPECT_EQ(ExcerptLineAt(text, 2), QStringLiteral("...one"));
    EXPECT_EQ(ExcerptLineAt(text, 20), QStringLiteral("four..."));
    EXPECT_EQ(ExcerptLineAt(QStringLiteral("a\nb\rc"), 3), QStringLiteral("b"));
    EXPECT_EQ(ExcerptLineAt(QStringLiteral("abc"), 2), QStringLiteral("...abc..."));
}

TEST(Excerpts, ClipBeforeAndAfterMatch)
{
    const struct {
        const char *text;
        int index;
        bool atStart;
        int side;
        bool atEnd;
        const char *expected;
    } cases[] = {
        {"line1\nbefore ", 13, false, 1, false, "before "},
        {"before ", 7, false, 1, false, "...before "},
        {"before ", 7, true, 1, false, "before "},
        {"", 0, false, 1, false, ""},
        {" after\r\nmore", 0, false, 2, false, " after"},
        {" after\nmore", 0, false, 2, false, " after"},   // LF-only text is cut too
        {" after", 0, false, 2, false, " after..."},
        {" after", 0, false, 2, true, " after"},
        {"", 0, false, 2, false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClipExcerpt(c.text, c.index, c.atStart, c.side, c.atEnd), QString(c.expected))
            << c.text << " side " << c.side;
}

TEST(KeyValueLines, ReadsEveryLineIncludingTheLastWithoutBreak)
{
    QString buffer = QStringLiteral("=x\r\na=b\r\nbare\nk=v=w\r\n=y");
    const QStringList expected[] = {{"*unknown*", "x"}, {"a", "b"}, {"bare", ""},
                                    {"k", "v=w"},       {"", "y"}};
    QString key, value;
    for (const auto &e : expected) {
        NextKeyValueLine(buffer, key, value);
        EXPECT_EQ(key, e[0]);
        EXPECT_EQ(value, e[1]);
    }
    EXPECT_TRUE(buffer.isEmpty());
    key = value = QStringLiteral("stale");
    NextKeyValueLine(buffer, key, value);
    EXPECT_TRUE(key.isEmpty());
    EXPECT_TRUE(value.isEmpty());

    // A single last line without a line break is not lost.
    buffer = QStringLiteral("name=value");
    NextKeyValueLine(buffer, key, value);
    EXPECT_EQ(key, QStringLiteral("name"));
    EXPECT_EQ(value, QStringLiteral("value"));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(DigitFilters, Table)
{
    EXPECT_EQ(DigitsOnly(QStringLiteral("-12a-3")), QStringLiteral("-123"));
    EXPECT_EQ(DigitsOnly(QStringLiteral("a-1")), QStringLiteral("1"));
    EXPECT_EQ(DigitsOnly(QString::fromUtf8("\u0663 4")), QStringLiteral("4")); // only 0-9
    EXPECT_EQ(StripLeadingNumber(QStringLiteral("-12.5 px")), QStringLiteral("px"));
    EXPECT_EQ(StripLeadingNumber(QStringLiteral("  em ")), QStringLiteral("em"));
    EXPECT_EQ(StripLeadingNumber(QStringLiteral("100%")), QStringLiteral("%"));
    EXPECT_TRUE(IsIntegerText(QString()));
    EXPECT_TRUE(IsIntegerText(QStringLiteral("1-2")));
    EXPECT_FALSE(IsIntegerText(QStringLiteral("1.2")));
    EXPECT_FALSE(IsIntegerText(QStringLiteral(" 1")));
}

TEST(PasswordScrambler, RoundTripsThroughStoredText)
{
    const QString texts[] = {QString(), QStringLiteral("secret"), QString::fromUtf8("p\u00e4ssw\u00f6rd \U0001F511!"),
                             QStringLiteral("PW\tline")};
    for (const QString &s : texts) {
        const QString scrambled = ReverseXorText(s);
        EXPECT_EQ(scrambled.size(), s.size());
        if (!s.isEmpty()) {
            EXPECT_NE(scrambled, s);
        }
        // Stored in a UTF-8 file and read back, it unscrambles to the text.
        EXPECT_TRUE(scrambled.isValidUtf16());
        EXPECT_EQ(ReverseXorText(QString::fromUtf8(scrambled.toUtf8())), s);
    }
    // Printable text never becomes a line break in the stored value.
    QString printable;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        printable += QChar(c);
    const QString stored = ReverseXorText(printable);
    EXPECT_FALSE(stored.contains(u'\n'));
    EXPECT_FALSE(stored.contains(u'\r'));
    // The stored form must stay the same from build to build.
    EXPECT_EQ(ReverseXorText(QStringLiteral("ab")), QString(QChar(u'b' ^ 0x17)) + QChar(u'a' ^ 0x17));
}

TEST(Retry, CountsFailuresAndRaisesOnlyWhenAsked)
{
    int calls = 0;
    auto failing = [&] {
        ++calls;
        throw std::runtime_error("busy");
    };
    EXPECT_THROW(RetryCall(failing, 3, 0, true), std::runtime_error);
    EXPECT_EQ(calls, 3);
    calls = 0;
    EXPECT_NO_THROW(RetryCall(failing, 3, 0, false));
    EXPECT_EQ(calls, 3);

    calls = 0;
    RetryCall([&] { if (++calls < 2) throw std::runtime_error("once"); }, 5, 0, true);
    EXPECT_EQ(calls, 2);

    calls = 0;
    RetryCall(failing, 0, 0, true);
    EXPECT_EQ(calls, 0);

    // Errors that are no std::exception pass through at once.
    calls = 0;
    EXPECT_THROW(RetryCall([&] { ++calls; throw 7; }, 3, 0, false), int);
    EXPECT_EQ(calls, 1);
}

} // namespace
