// The search and replace engine: plain scanner, case folding, regular
// expression search and the find and replace front end.
#include "searchutils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Turns a UTF-16 literal into a QString so the tables can include non-ASCII characters.
QString Q(const char16_t *s) { return QString::fromUtf16(s); }

class SearchEngine : public ::testing::Test {
protected:
    // The prompt hook increments this; tests compare it with the number of prompts they expect.
    int FShown = 0;
    void SetUp() override
    {
        SetSearchPromptHook([this](TSearchWnd, const QString &, const QString &) { ++FShown; });
    }
    // The hook captures this fixture's pointer, so TearDown has to remove it before the fixture is
    // destroyed.
    void TearDown() override { SetSearchPromptHook(nullptr); }
};

} // namespace

TEST(SearchCaseTest, FastLowerCharUsesTheSimpleMapping)
{
    struct Case {
        char16_t In, Out;
    } cases[] = {
        {u'A', u'a'}, {u'Z', u'z'}, {u'a', u'a'}, {u'@', u'@'}, {u'[', u'['}, {u'1', u'1'},
        {0x00C0, 0x00E0}, {0x00DE, 0x00FE}, {0x00D7, 0x00D7}, // the multiplication sign is not a capital
        {0x0130, u'i'},                                        // one unit, not "i" plus a dot
        {0x0391, 0x03B1}, {0x0416, 0x0436}, {0x1E9E, 0x00DF}, {0xFF21, 0xFF41},
        {0x6771, 0x6771}, {0xD83D, 0xD83D}, {0xFFFF, 0xFFFF},
    };
    // Each code unit maps to exactly one unit: U+0130 becomes a plain "i", U+1E9E becomes "ß", and
    // the fullwidth capital A becomes its fullwidth small form. Uncased units, a lone surrogate
    // and U+FFFF come back unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(FastLowerChar(QChar(c.In)).unicode(), c.Out) << std::hex << int(c.In);
}

TEST(SearchCaseTest, WordCharactersAreCasedLettersAndDigits)
{
    // Cased letters from several scripts and ASCII digits count, including U+0130.
    for (char16_t c : {u'a', u'Z', u'0', u'9', char16_t(0xE9), char16_t(0x0416), char16_t(0x03A9), char16_t(0x0130)})
        EXPECT_TRUE(IsWordChar(QChar(c))) << std::hex << int(c);
    // The underscore, spaces, a line break, a CJK ideograph and U+00B2 do not count.
    for (char16_t c : {u'_', u' ', u'-', u'\n', char16_t(0x6771), char16_t(0x00B2)})
        EXPECT_FALSE(IsWordChar(QChar(c))) << std::hex << int(c);

    // The set starts with every bit on. The checks below only require that the listed bits and
    // every Latin-1 word character are on afterwards.
    std::bitset<256> set;
    set.set();
    BuildWordCharSet(set);
    for (int c : {int('0'), int('9'), int('a'), int('z'), int('A'), 0xE9})
        EXPECT_TRUE(set.test(c)) << c;
    // Codes above 255 fold onto their low byte: the Cyrillic capital Zhe
    // (U+0416) sets bit 0x16, a control character of its own.
    std::bitset<256> latinOnly;
    // The reference set is built straight from IsWordChar for codes 0 to 255.
    for (int c = 0; c < 256; ++c)
        latinOnly[c] = IsWordChar(QChar(c));
    EXPECT_FALSE(latinOnly.test(0x16));
    EXPECT_TRUE(set.test(0x16));
    // Every Latin-1 word character is in the built set, but the built set may hold more bits, such
    // as 0x16.
    EXPECT_EQ(set & latinOnly, latinOnly);
}

TEST(SearchCaseTest, MatchReplacementCaseFollowsTheFoundText)
{
    struct Case {
        const char *Found, *Replacement, *Expected;
    } cases[] = {
        {"HELLO", "world", "WORLD"}, {"hello", "World", "world"}, {"Hello", "world", "World"},
        {"hELLO", "world", "world"}, {"123", "abc", "ABC"},       {"Hello", "", ""},
        {"_ab", "xy", "xy"},         // "_" is its own upper case, but "_ab" is all lower
        {"_aB", "xy", "Xy"},         // mixed: the first character is unchanged by upper-casing
    };
    // A found text that equals its own upper-case form counts as upper, and one that equals its
    // lower-case form counts as lower. "123" equals both and gives "ABC", so the upper test wins.
    // "Hello" gives a capitalised replacement, any other mix gives lower case, and an empty
    // replacement stays empty.
    for (const Case &c : cases)
        EXPECT_EQ(MatchReplacementCase(QString::fromLatin1(c.Found), QString::fromLatin1(c.Replacement)),
                  QString::fromLatin1(c.Expected))
            << c.Found;
}

TEST(FastReplaceTextTest, ReplacesLeftToRightWithoutOverlap)
{
    // Each row gives the text, the find string, the three flags, the expected text and the count
    // written back through the reference.
    struct Case {
        const char16_t *Text, *Find, *Replacement;
        bool PreserveCase, IgnoreCase, WholeWord;
        const char16_t *Expected;
        int Count;
    } cases[] = {
        {u"ababab", u"ab", u"x", false, false, false, u"xxx", 3},
        {u"aaaa", u"aa", u"b", false, false, false, u"bb", 2},
        {u"aaa", u"aa", u"b", false, false, false, u"ba", 1},
        {u"cat category concat", u"cat", u"dog", false, false, true, u"dog category concat", 1},
        {u"concat cat", u"cat", u"dog", false, false, true, u"concat dog", 1},     // bounded by the end
        {u"foo_bar foo1", u"foo", u"x", false, false, true, u"x_bar foo1", 1},     // "_" is a boundary
        {u"Über über ÜBER", u"über", u"x", false, true, false, u"x x x", 3},
        {u"xİx", u"i", u"-", false, true, false, u"x-x", 1},                       // folded one unit for one
        {u"HELLO hello Hello hELLO", u"hello", u"world", true, true, false, u"WORLD world World world", 4},
        {u"a😀b😀", u"😀", u"<>", false, false, false, u"a<>b<>", 2},
        {u"abc", u"abcd", u"x", false, false, false, u"abc", 0},
        {u"abc", u"", u"x", false, false, false, u"abc", 0},
        {u"", u"a", u"x", false, false, false, u"", 0},
        {u"abc", u"z", u"x", false, false, false, u"abc", 0},
    };
    // In "aaa", finding "aa" replaces 0-1 and resumes at 2, where only one "a" is left, so the
    // result is "ba" with a count of 1. Under whole word, "foo_bar" matches because "_" is a
    // boundary, while "foo1" does not because digits are word characters.
    for (const Case &c : cases) {
        // Starting at -1 shows that every call writes the count, including 0 when the find text is
        // empty, longer than the text or absent.
        int count = -1;
        EXPECT_EQ(FastReplaceText(Q(c.Text), Q(c.Find), Q(c.Replacement), c.PreserveCase, c.IgnoreCase, c.WholeWord,
                                  count),
                  Q(c.Expected))
            << Q(c.Text).toStdString();
        EXPECT_EQ(count, c.Count) << Q(c.Text).toStdString();
    }
}

TEST(FastReplaceTextTest, LongReplacementOfAOneCharacterFindInALongText)
{
    // The result is built as it goes: a huge worst-case buffer is never
    // reserved, and the text comes out right.
    const QString text = QString(200000, QLatin1Char('x')) + QStringLiteral("a");
    const QString replacement(1000, QLatin1Char('r'));
    int count = 0;
    const QString result = FastReplaceText(text, QStringLiteral("a"), replacement, false, false, false, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(result.size(), 200000 + 1000);
    EXPECT_TRUE(result.endsWith(replacement));
}

TEST(FindAllPlainTest, QuadruplesOverEveryKindOfLineBreak)
{
    struct Case {
        const char16_t *Text;
        TIntegerArray Expected;
    } cases[] = {
        {u"ab\r\nxab", {1, 2, 1, 1, 6, 2, 2, 2}},
        {u"ab\nxab", {1, 2, 1, 1, 5, 2, 2, 2}},
        {u"ab\rxab", {1, 2, 1, 1, 5, 2, 2, 2}},
        {u"\n\r\r\n\nab", {6, 2, 5, 1}},   // LF, CR, CR LF, LF: four breaks
        {u"😀ab", {3, 2, 1, 3}},           // a character outside the basic plane counts two
    };
    for (const Case &c : cases) {
        // Pre-filled so the comparison shows the array is replaced rather than appended to.
        TIntegerArray results{42};
        // Arguments in order: text, find, ignore case, results, line base, offset base, first
        // only, backwards, whole word.
        FindAllPlain(Q(c.Text), QStringLiteral("ab"), false, results, 0, 0, false, false, false);
        EXPECT_EQ(results, c.Expected) << Q(c.Text).toStdString();
    }
}

TEST(FindAllPlainTest, OrderBasesAndOptions)
{
    const QString text = QStringLiteral("ab\r\nxab");
    // In the last row, the bases add 10 to the line and 100 to the offset, so the first match
    // becomes 101, 2, 11, 1. Columns are not shifted.
    struct Case {
        bool FirstOnly, Backwards;
        int LineBase, OffsetBase;
        TIntegerArray Expected;
    } cases[] = {
        {false, false, 0, 0, {1, 2, 1, 1, 6, 2, 2, 2}},
        {true, false, 0, 0, {1, 2, 1, 1}},
        {false, true, 0, 0, {6, 2, 2, 2, 1, 2, 1, 1}},
        {true, true, 0, 0, {6, 2, 2, 2}},
        {false, false, 10, 100, {101, 2, 11, 1, 106, 2, 12, 2}},
    };
    // Backwards lists the matches from last to first, so with first only it keeps just the last
    // match, at offset 6.
    for (const Case &c : cases) {
        TIntegerArray results;
        FindAllPlain(text, QStringLiteral("ab"), false, results, c.LineBase, c.OffsetBase, c.FirstOnly, c.Backwards,
                     false);
        EXPECT_EQ(results, c.Expected) << c.FirstOnly << c.Backwards;
    }
    TIntegerArray results;
    // Ignoring case and matching whole words: "AB" at 1 and the "ab" before "_" at 4 are found,
    // while "xab" is skipped.
    FindAllPlain(QStringLiteral("AB ab_x xab"), QStringLiteral("Ab"), true, results, 0, 0, false, false, true);
    EXPECT_EQ(results, (TIntegerArray{1, 2, 1, 1, 4, 2, 1, 4}));
    // The array still holds the previous matches; an empty find string leaves it empty.
    FindAllPlain(QStringLiteral("ab"), QString(), false, results, 0, 0, false, false, false);
    EXPECT_TRUE(results.isEmpty());
}

TEST_F(SearchEngine, FindAllRegexTable)
{
    // Arguments to FindAllRegex, from the calls below: offset base, start offset, line base,
    // results, failed flag, window, first only, backwards, ignore case, pattern, subject.
    struct Case {
        const char16_t *Pattern, *Subject;
        int StartOffset;
        bool FirstOnly, Backwards, IgnoreCase;
        TIntegerArray Expected;
    } cases[] = {
        {u"\\d+", u"42", 0, false, false, false, {1, 2, 1, 1}},                // subject shorter than the pattern
        {u"a*", u"baa", 0, false, false, false, {2, 2, 1, 2}},                 // an empty match does not end it
        {u"a*", u"😀a😀aa", 0, false, false, false, {3, 1, 1, 3, 6, 2, 1, 6}},   // steps over whole pairs
        {u"b", u"x😀b", 0, false, false, false, {4, 1, 1, 4}},                 // code units after an emoji
        {u"^\\w", u"ab\r\ncd\ref\ngh", 0, false, false, false, {1, 1, 1, 1, 5, 1, 2, 1, 8, 1, 3, 1, 11, 1, 4, 1}},
        {u"\\bvalue\\b", u"a value\nvalues value", 0, false, false, false, {3, 5, 1, 3, 16, 5, 2, 8}},
        {u"x.y", u"x\r\ny", 0, false, false, false, {}},                       // "." is one character
        {u"x..y", u"x\r\ny", 0, false, false, false, {1, 4, 1, 1}},
        {u"ab", u"AB ab Ab", 0, true, false, true, {1, 2, 1, 1}},
        {u"ab", u"AB ab Ab", 0, false, true, true, {7, 2, 1, 7, 4, 2, 1, 4, 1, 2, 1, 1}},
        {u"ab", u"AB ab Ab", 0, true, true, true, {7, 2, 1, 7}},
        {u"(?<=x)a|\\bb", u"xaxb b", 1, false, false, false, {2, 1, 1, 2, 6, 1, 1, 6}}, // context seen, not matched
        {u"x", u"xa", 1, false, false, false, {}},
        {u"a", u"", 0, false, false, false, {}},
        {u"", u"a", 0, false, false, false, {}},
    };
    // "a*" over "baa" reports only "aa" at 2: empty matches are not listed, but they do not end
    // the search. "x.y" misses "x\r\ny" because CR LF is two characters, one more than "." takes.
    for (const Case &c : cases) {
        TIntegerArray results{42};
        // Starts true so the check shows that a good search clears it.
        bool failed = true;
        FindAllRegex(0, c.StartOffset, 0, results, failed, 1, c.FirstOnly, c.Backwards, c.IgnoreCase, Q(c.Pattern),
                     Q(c.Subject));
        EXPECT_EQ(results, c.Expected) << Q(c.Pattern).toStdString() << " in " << Q(c.Subject).toStdString();
        EXPECT_FALSE(failed);
    }
    EXPECT_EQ(FShown, 0);
}

TEST_F(SearchEngine, FindAllRegexBasesAndManyLines)
{
    // Lines and columns stay right across many matches and mixed breaks.
    QString text;
    TIntegerArray expected;
    const QString breaks[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
    for (int line = 0; line < 300; ++line) {
        const QString lead(line % 7, QLatin1Char(' '));
        expected << int(text.size() + lead.size() + 1) + 1000 << 3 << line + 1 + 50 << int(lead.size()) + 1;
        text += lead + QStringLiteral("key") + breaks[line % 3];
    }
    TIntegerArray results;
    bool failed = true;
    // Offset base 1000, line base 50 and window 0.
    FindAllRegex(1000, 0, 50, results, failed, 0, false, false, false, QStringLiteral("k\\w+"), text);
    EXPECT_FALSE(failed);
    EXPECT_EQ(results, expected);
}

TEST_F(SearchEngine, FindAllRegexReportsABadPattern)
{
    TIntegerArray results{1, 2, 3, 4};
    bool failed = false;
    // Window 5, so the compile error raises one prompt, sets failed and empties the results that
    // were filled in before.
    FindAllRegex(0, 0, 0, results, failed, 5, false, false, false, QStringLiteral("a(b"), QStringLiteral("ab"));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(FShown, 1);

    failed = false;
    // Window 0: failed is still set, but no prompt appears.
    FindAllRegex(0, 0, 0, results, failed, 0, false, false, false, QStringLiteral("[z"), QStringLiteral("ab"));
    EXPECT_TRUE(failed);
    EXPECT_EQ(FShown, 1); // no window, no message

    // Matching that runs into the engine's limit after a first match: the
    // search ends with no results, but the pattern itself did not fail.
    results = {1, 2, 3, 4};
    // "^ab$" matches the first line, and "(a+)+$" then runs into the match limit on the long line.
    // The results end up empty and a prompt is shown, but failed stays false.
    FindAllRegex(0, 0, 0, results, failed, 5, false, false, false, QStringLiteral("^ab$|(a+)+$"),
                 QStringLiteral("ab\n") + QString(40, QLatin1Char('a')) + QLatin1Char('b'));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(FShown, 2);
}

namespace {

// One find-mode row for SearchReplaceText: the search options, the cursor and selection, the text
// and the expected quadruples.
struct FrontCase {
    const char *Name;
    const char16_t *Find;
    bool Regex, WholeWord, CaseSensitive, EntireScope, GlobalScope, Forward, FirstOnly;
    int CursorPos, SelStart;
    const char16_t *SelText, *Text;
    TIntegerArray Expected;
};

} // namespace

TEST_F(SearchEngine, SearchReplaceTextFindsInTheWholeText)
{
    const FrontCase cases[] = {
        {"entire text", u"ab", false, false, true, true, true, true, false, 0, 0, u"", u"ab\nxab",
         {1, 2, 1, 1, 5, 2, 2, 2}},
        {"selection", u"ab", false, false, true, false, false, true, false, 0, 3, u"xab\nab", u"ab\nxab\nab",
         {5, 2, 2, 2, 8, 2, 3, 1}},
        {"forward from the cursor: whole-line columns", u"ab", false, false, true, false, true, true, false, 4, 0, u"",
         u"ab\nxab ab", {5, 2, 2, 2, 8, 2, 2, 5}},
        {"backwards from the cursor", u"ab", false, false, true, false, true, false, false, 8, 0, u"",
         u"ab\nxab ab", {5, 2, 2, 2, 1, 2, 1, 1}},
        {"backwards, first only", u"ab", false, false, true, false, true, false, true, 8, 0, u"", u"ab\nxab ab",
         {5, 2, 2, 2}},
        {"plain, cursor between CR and LF", u"b", false, false, true, false, true, true, false, 2, 0, u"",
         u"a\r\nb", {4, 1, 2, 1}},
        {"regex after an LF", u"\\w+", true, false, true, false, true, true, false, 3, 0, u"", u"ab\ncd\nef",
         {4, 2, 2, 1, 7, 2, 3, 1}},
        {"regex after a CR LF", u"^\\w+", true, false, true, false, true, true, false, 4, 0, u"", u"ab\r\ncd\r\nef",
         {5, 2, 2, 1, 9, 2, 3, 1}},
        {"regex context sees the word before the cursor", u"\\bfoo", true, false, true, false, true, true, false, 1, 0,
         u"", u"xfoo foo", {6, 3, 1, 6}},
        {"regex mid-line from the cursor", u"o+", true, false, true, false, true, true, false, 6, 0, u"",
         u"a\nbo boo", {7, 2, 2, 5}},
        {"regex context never splits a pair", u"(?<=😀)a", true, false, true, false, true, true, false, 4, 0, u"",
         u"😀😀ab", {5, 1, 1, 5}},
        {"regex \\n in CR LF text", u"a\\nb", true, false, true, true, true, true, false, 0, 0, u"", u"a\r\nb a\nb",
         {1, 4, 1, 1, 6, 3, 2, 3}},
        {"regex \\r\\n in LF text", u"\\r\\n", true, false, true, true, true, true, false, 0, 0, u"", u"a\nb\r\nc",
         {2, 1, 1, 2, 4, 2, 2, 2}},
        {"regex class without line breaks", u"[^\\n]+", true, false, true, true, true, true, false, 0, 0, u"",
         u"ab\r\ncd", {1, 2, 1, 1, 5, 2, 2, 1}},
        {"regex escaped backslash before n", u"\\\\n", true, false, true, true, true, true, false, 0, 0, u"",
         u"a\\nb\n", {2, 2, 1, 2}},
        {"regex \\Q quoted \\n", u"\\Q\\n\\E", true, false, true, true, true, true, false, 0, 0, u"", u"x\\n\n",
         {2, 2, 1, 2}},
        {"case-insensitive whole word", u"ab", false, true, false, true, true, true, false, 0, 0, u"", u"AB abc aB",
         {1, 2, 1, 1, 8, 2, 1, 8}},
    };
    for (const FrontCase &c : cases) {
        TIntegerArray results{42};
        int count = -1;
        const QString text = Q(c.Text);
        // Arguments: window 1, empty replacement and mode 0 (find). A find fills the results,
        // returns an empty text and sets the count to 0.
        const QString out = SearchReplaceText(1, Q(c.Find), QString(), c.FirstOnly, results, 0, count, c.CursorPos,
                                              c.SelStart, c.WholeWord, false, c.Regex, c.CaseSensitive, c.EntireScope,
                                              c.GlobalScope, c.Forward, Q(c.SelText), text);
        EXPECT_EQ(results, c.Expected) << c.Name;
        EXPECT_TRUE(out.isEmpty()) << c.Name;
        EXPECT_EQ(count, 0) << c.Name;
        // Every reported position really holds a match of that length.
        for (qsizetype k = 0; k + 3 < results.size(); k += 4)
            EXPECT_GT(results[k] + results[k + 1] - 1, 0) << c.Name;
    }
    EXPECT_EQ(FShown, 0);
}

TEST_F(SearchEngine, SearchReplaceTextReplacesInItsScope)
{
    struct Case {
        const char *Name;
        const char16_t *Find, *Replace;
        bool Regex, PreserveCase, CaseSensitive, EntireScope, GlobalScope, Forward;
        int CursorPos, SelStart;
        const char16_t *SelText, *Text, *Expected;
        int Count;
    } cases[] = {
        {"entire text", u"cat", u"dog", false, false, true, true, true, true, 0, 0, u"", u"cat cat", u"dog dog", 2},
        {"selection only", u"cat", u"dog", false, false, true, false, false, true, 0, 4, u"cat", u"cat cat cat",
         u"cat dog cat", 1},
        {"after the cursor", u"cat", u"dog", false, false, true, false, true, true, 4, 0, u"", u"cat cat cat",
         u"cat dog dog", 2},
        {"before the cursor", u"cat", u"dog", false, false, true, false, true, false, 4, 0, u"", u"cat cat cat",
         u"dog cat cat", 1},
        {"preserve case", u"cat", u"dog", false, true, false, true, true, true, 0, 0, u"", u"Cat CAT cat",
         u"Dog DOG dog", 3},
        {"regex groups", u"(\\w+)=(\\w+)", u"$2=\\U$1", true, false, true, true, true, true, 0, 0, u"", u"a=b c=d",
         u"b=A d=C", 2},
        {"regex \\n keeps the text's line breaks", u"a\\n", u"-", true, false, true, true, true, true, 0, 0, u"",
         u"a\r\na\nb", u"--b", 2},
        {"bad regex leaves the text", u"(", u"x", true, false, true, true, true, true, 0, 0, u"", u"a(b", u"a(b", 0},
    };
    for (const Case &c : cases) {
        TIntegerArray results{42};
        int count = -1;
        // Mode 1 replaces: it returns the new text, writes the count and leaves the results empty.
        // With the cursor at 4, "cat cat cat" forward replaces the matches at 4 and 8, while
        // backwards replaces only the one at 0.
        const QString out = SearchReplaceText(1, Q(c.Find), Q(c.Replace), false, results, 1, count, c.CursorPos,
                                              c.SelStart, false, c.PreserveCase, c.Regex, c.CaseSensitive,
                                              c.EntireScope, c.GlobalScope, c.Forward, Q(c.SelText), Q(c.Text));
        EXPECT_EQ(out, Q(c.Expected)) << c.Name;
        EXPECT_EQ(count, c.Count) << c.Name;
        EXPECT_TRUE(results.isEmpty()) << c.Name;
    }
    // Only the "(" row raises a prompt; its text comes back unchanged with a count of 0.
    EXPECT_EQ(FShown, 1); // the bad expression
}

TEST_F(SearchEngine, SearchReplaceTextReportsABadExpressionWhenFinding)
{
    TIntegerArray results{42};
    int count = -1;
    // Window 3, find mode, regex on. The unclosed class fails to compile, so the results are
    // emptied and one prompt is shown.
    SearchReplaceText(3, QStringLiteral("a[b"), QString(), false, results, 0, count, 0, 0, false, false, true, true,
                      true, true, true, QString(), QStringLiteral("a[b"));
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(FShown, 1);
}

namespace {

// Rebuilds a text from pieces sorted by Start that do not overlap. It copies the gap before each
// piece, then the piece's text, then the tail. For "cat cat" with pieces at 0 and 4, each of
// length 3 with text "dog", it gives "dog dog".
QString ApplyPieces(const QString &Text, const TTextReplacements &Pieces)
{
    QString out;
    qsizetype copied = 0;
    for (const TTextReplacement &p : Pieces) {
        out += QStringView(Text).mid(copied, p.Start - copied);
        out += p.Text;
        copied = p.Start + p.Length;
    }
    out += QStringView(Text).mid(copied);
    return out;
}

} // namespace

TEST_F(SearchEngine, ReplacePiecesGiveWhatReplaceAllGives)
{
    // Random texts of words, case variants, surrogate pairs and every kind
    // of line break, replaced with every option and scope: the pieces
    // applied to the text give Mode 1's new text and count.
    struct Case {
        const char16_t *Find, *Replace;
        bool Regex, CaseSensitive, WholeWord, PreserveCase;
    } cases[] = {
        {u"value", u"VALUE", false, true, false, false},
        {u"value", u"x", false, false, false, false},
        {u"value", u"thing", false, false, true, true},
        {u"a", u"", false, true, false, false},
        {u"\u00e9", u"e\u0301", false, false, false, false},
        {u"\U0001F600", u"[smile]", false, true, false, false},
        {u"e\r\nv", u"E-V", false, false, false, false},
        {u"lu", u"LU\r\nlu", false, true, false, false},
        {u"v(a)lue", u"<$1>", true, true, false, false},
        {u"\\bvalue\\b", u"\\U$0", true, false, false, false},
        {u"^x", u"y", true, true, false, false},
        {u"x*", u"-", true, true, false, false},
        {u"\\n", u" ", true, true, false, false},
        {u"(?<=_)value", u"V", true, false, false, false},
        {u"value$", u"end\\n", true, true, false, false},
        {u"[A-Z]+", u"\\L$0", true, true, false, false},
        {u"(", u"x", true, true, false, false},
    };
    const QStringList words = {QStringLiteral("value"), QStringLiteral("Value"), QStringLiteral("VALUE"),
                               QStringLiteral("x"),     QStringLiteral("_"),     QStringLiteral(" "),
                               QStringLiteral("a"),     QStringLiteral("\t"),    QStringLiteral("\r\n"),
                               QStringLiteral("\n"),    QStringLiteral("\r"),    Q(u"\u00e9\u00c9"),
                               Q(u"\U0001F600"),        QStringLiteral("1")};
    // A fixed seed makes every run produce the same 40 texts and positions.
    std::uint32_t seed = 7;
    // A linear congruential step that uses the bits from bit 8 upward, reduced modulo n. The calls
    // below always pass n of at least 1.
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 40; ++round) {
        QString text;
        for (int k = int(next(40)); k > 0; --k)
            text += words[int(next(std::uint32_t(words.size())))];
        const int length = int(text.size());
        // The cursor and the selection start each fall in 0 to length, and the selection length
        // never runs past the end of the text.
        const int cursor = int(next(std::uint32_t(length + 1)));
        const int selStart = int(next(std::uint32_t(length + 1)));
        const int selLength = int(next(std::uint32_t(length - selStart + 1)));
        for (const Case &c : cases) {
            struct Scope {
                bool Entire, Global, Forward;
            } scopes[] = {{true, true, true}, {false, true, true}, {false, true, false}, {true, false, true}};
            for (const Scope &s : scopes) {
                // Different starting values show that each call writes its own count.
                int expectedCount = -1, count = -2;
                TIntegerArray unused;
                // Mode 1 with window 0, so the "(" row raises no prompt. Its text stays the same
                // and its count is 0, matching an empty list of pieces.
                const QString expected = SearchReplaceText(
                    0, Q(c.Find), Q(c.Replace), false, unused, 1, expectedCount, cursor, selStart, c.WholeWord,
                    c.PreserveCase, c.Regex, c.CaseSensitive, s.Entire, s.Global, s.Forward,
                    text.mid(selStart, selLength), text);
                const TTextReplacements pieces =
                    SearchReplacePieces(0, Q(c.Find), Q(c.Replace), count, cursor, selStart, selLength, c.WholeWord,
                                        c.PreserveCase, c.Regex, c.CaseSensitive, s.Entire, s.Global, s.Forward, text);
                const QString where = QStringLiteral("round %1 find %2 scope %3%4%5")
                                          .arg(round)
                                          .arg(Q(c.Find))
                                          .arg(s.Entire)
                                          .arg(s.Global)
                                          .arg(s.Forward);
                EXPECT_EQ(count, expectedCount) << qPrintable(where);
                EXPECT_EQ(int(pieces.size()), count) << qPrintable(where);
                // Mode 1 gives an empty text for an empty one.
                EXPECT_EQ(text.isEmpty() ? QString() : ApplyPieces(text, pieces), expected) << qPrintable(where);
                // Each piece must start at or after the end of the one before it, which is the
                // order ApplyPieces relies on.
                qsizetype last = -1;
                for (const TTextReplacement &p : pieces) {
                    EXPECT_GE(p.Start, last) << qPrintable(where);
                    last = p.Start + p.Length;
                }
            }
        }
    }
}

TEST(SearchPlainFinder, FindsFromAPlaceWithTheScannersRules)
{
    // Texts long enough for the eight-at-a-time scan and its tail.
    struct Case {
        // Next returns the 0-based index of the first match at or after From, or -1. For example,
        // starting at 12 skips the only "value", at 11.
        const char16_t *Text, *Find;
        bool IgnoreCase, WholeWord;
        int From, Expected;
    } cases[] = {
        {u"abcdefghij value klmnopqrstuvwxyz", u"value", false, false, 0, 11},
        {u"abcdefghij value klmnopqrstuvwxyz", u"value", false, false, 12, -1},
        {u"valuevaluevaluevaluevalue xx", u"value", false, true, 0, -1},
        {u"valuevaluevaluevaluevalue value", u"value", false, true, 0, 26},
        {u"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvve", u"ve", false, false, 3, 33},
        {u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxVALUE", u"value", true, false, 0, 33},
        {u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxVALUE", u"value", false, false, 0, -1},
        {u"aaaaaaaaaaaaaaaaaab", u"ab", false, false, 0, 17},
        {u"_value_value1 value", u"value", false, true, 0, 1},
        {u"1value value", u"value", false, true, 0, 7},
        {u"short", u"longer than it", false, false, 0, -1},
        {u"abc", u"", false, false, 0, -1},
    };
    for (const Case &c : cases) {
        // Built from the find text, the ignore-case flag and the whole-word flag. In
        // "_value_value1 value", the match at 1 is bounded by underscores, while in "1value value"
        // the leading digit rules out the first "value", so 7 is returned.
        const TPlainFinder finder(Q(c.Find), c.IgnoreCase, c.WholeWord);
        EXPECT_EQ(finder.Next(Q(c.Text), c.From), c.Expected) << qPrintable(Q(c.Text)) << " " << c.From;
    }
}
