// Regular expressions: compiling, matching, the replacement rules and the
// whole-text helpers.
#include "regexprocs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Turns a UTF-16 literal into a QString, so the case tables can hold non-ASCII text such as emoji
// and accented letters directly.
QString Q(const char16_t *s) { return QString::fromUtf16(s); }

// Records what would have been shown in message boxes.
class PromptRecorder : public ::testing::Test {
protected:
    // One entry per prompt, in the order the prompts were raised, so tests can check both how many
    // appeared and what each one held.
    struct Shown {
        TSearchWnd Wnd;
        QString Caption;
        QString Text;
    };
    // Starts empty for every test because gtest builds a fresh fixture each time, and only the
    // hook installed in SetUp appends to it.
    std::vector<Shown> FShown;

    void SetUp() override
    {
        // The hook captures this fixture's pointer, so TearDown has to clear it again; otherwise a
        // later test would call into a destroyed object.
        SetSearchPromptHook([this](TSearchWnd wnd, const QString &caption, const QString &text) {
            FShown.push_back({wnd, caption, text});
        });
    }
    void TearDown() override { SetSearchPromptHook(nullptr); }
};

// Collects the text of every match, scanning from offset 0 and returning true from each callback.
// A pattern error surfaces here as a thrown PcreRegexError.
QStringList MatchTexts(const QString &pattern, const QString &subject, bool ignoreCase = false)
{
    QStringList texts;
    const PcreRegex regex(pattern, ignoreCase);
    regex.ForEachMatch(subject, 0, [&](const PcreMatch &m) {
        texts << subject.mid(m.Start(), m.Length());
        return true;
    });
    return texts;
}

} // namespace

TEST(PcreRegexTest, CompilesMultiLineDotAllAndCaselessOnRequest)
{
    // Each row gives a pattern, a subject, the case flag and the full list of matched texts in
    // order. For example, "^b" over "a\nb\r\nb\rb" yields three "b"s, one after each of the LF, CR
    // LF and CR breaks.
    struct Case {
        const char16_t *Pattern, *Subject;
        bool IgnoreCase;
        QStringList Expected;
    } cases[] = {
        {u"^b", u"a\nb\r\nb\rb", false, {"b", "b", "b"}},   // "^" after every kind of line break
        {u"a$", u"a\r\na\na", false, {"a", "a", "a"}},      // "$" before CR LF too
        {u"a.b", u"a\nb a\r\nb", false, {"a\nb"}},          // "." takes a line break
        {u"hello", u"Hello HELLO hello", false, {"hello"}},
        {u"hello", u"Hello HELLO hello", true, {"Hello", "HELLO", "hello"}},
        {u"ä", u"Ä ä", true, {u"Ä"_qs, u"ä"_qs}},          // caseless beyond ASCII
        {u"\\b\\w+\\b", u"café_1 東京", false, {u"café_1"_qs, u"東京"_qs}}, // letters of every script
    };
    // The pattern is streamed with each failure so that the failing row can be identified.
    for (const Case &c : cases)
        EXPECT_EQ(MatchTexts(Q(c.Pattern), Q(c.Subject), c.IgnoreCase), c.Expected) << QString::fromUtf16(c.Pattern).toStdString();
}

// A pattern that fails to compile throws from the constructor. The offset is counted in code units
// into the pattern: "a(b" reports 3, its full length, where the missing ")" is noticed.
TEST(PcreRegexTest, BadPatternThrowsMessageAndOffset)
{
    struct Case {
        const char *Pattern;
        qsizetype Offset;
    } cases[] = {{"a(b", 3}, {"[a-", 3}, {"x{2,1}", 5}, {"(?<n>a)(?<n>b)", 12}};
    for (const Case &c : cases) {
        try {
            PcreRegex regex(QString::fromLatin1(c.Pattern), false);
            // Reached only if the constructor accepted the pattern, which counts as a failure for
            // every row.
            ADD_FAILURE() << c.Pattern << " compiled";
        } catch (const PcreRegexError &e) {
            EXPECT_FALSE(e.Message().isEmpty()) << c.Pattern;
            EXPECT_EQ(e.Offset(), c.Offset) << c.Pattern << ": " << e.what();
            // A compile error comes before any match, so it always counts as a failure on the
            // first attempt.
            EXPECT_TRUE(e.FirstAttempt());
        }
    }
}

TEST(PcreRegexTest, OffsetsCountUtf16UnitsAndEmptyMatchesStepWholeCharacters)
{
    // "😀" is two code units; "x*" matches empty everywhere, and a step into
    // the middle of the pair would be refused by the engine.
    const QString subject = Q(u"😀a😀");
    std::vector<std::pair<qsizetype, qsizetype>> seen;
    // Trace for subject units 0-1 emoji, 2 "a", 3-4 emoji: an empty match at 0, then the next try
    // moves to 2 rather than 1. There "a" wins because it is the first alternative, giving 2-3.
    // Then an empty match at 3 and a final one at the end, 5.
    PcreRegex(QStringLiteral("a|x*"), false).ForEachMatch(subject, 0, [&](const PcreMatch &m) {
        seen.emplace_back(m.Start(), m.End());
        return true;
    });
    const std::vector<std::pair<qsizetype, qsizetype>> expected = {{0, 0}, {2, 3}, {3, 3}, {5, 5}};
    EXPECT_EQ(seen, expected);
}

TEST(PcreRegexTest, StartOffsetLeavesContextVisibleButUnmatched)
{
    QList<qsizetype> starts;
    PcreRegex(QStringLiteral("(?<=x)a|\\bb|x"), false).ForEachMatch(QStringLiteral("xa xb b"), 1, [&](const PcreMatch &m) {
        starts << m.Start();
        return true;
    });
    // Subject positions are x0 a1 sp2 x3 b4 sp5 b6. The lookbehind sees the x at 0 and matches the
    // "a" at 1, the lone "x" alternative takes 3, and the second "b" at 6 has a space before it.
    EXPECT_EQ(starts, (QList<qsizetype>{1, 3, 6})); // the x at 0 is context only; "xb" has no \b before b
}

TEST(PcreRegexTest, LoneSurrogatesInTheSubjectDoNotStopTheSearch)
{
    QString subject = QStringLiteral("a?b");
    // Writes a high surrogate with no low half after it, so the subject is not valid UTF-16.
    subject[1] = QChar(0xD800);
    EXPECT_EQ(MatchTexts(QStringLiteral("b"), subject), QStringList{"b"});
    // The replacement only rewrites the "a"; the lone surrogate at index 1 comes through
    // unchanged.
    EXPECT_EQ(RegexReplaceAll(subject, QStringLiteral("a"), QStringLiteral("x"), false).at(1), QChar(0xD800));
    // A long text is looked over for surrogates a block at a time: one
    // anywhere, lone or paired, still leads to the careful search.
    for (const qsizetype at : {qsizetype(0), qsizetype(4095), qsizetype(4096), qsizetype(12000)}) {
        // The positions put the surrogate at the very start, on either side of the 4096 mark and
        // deep inside the text. Each position is tried both alone and completed into a pair.
        for (const bool paired : {false, true}) {
            QString text(14000, u'.');
            text += QStringLiteral("end");
            text[at] = QChar(0xD83D);
            if (paired)
                text[at + 1] = QChar(0xDE00);
            QList<qsizetype> found;
            // Two dots followed by the paired emoji can only match when the pair is complete. The
            // "end" at 14000 must be found in every case, which shows the search did not stop
            // early.
            PcreRegex(QStringLiteral("end|\\.{2}(?=\\x{1F600})"), false).ForEachMatch(text, 0, [&](const PcreMatch &m) {
                found << m.Start();
                return true;
            });
            QList<qsizetype> expected;
            // With a complete pair at 0 there are no two dots before it, so only "end" is
            // expected.
            if (paired && at >= 2)
                expected << at - 2;
            expected << 14000;
            EXPECT_EQ(found, expected) << at << " " << paired;
        }
    }
}

TEST(PcreRegexTest, OnePatternFromManyThreads)
{
    QString text;
    // Every line holds "value" exactly once as a whole word, so each full scan must count 2000
    // matches.
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("value %1 other\n").arg(i);
    // Atomic because four threads may bump it at once; it is read only after all of them have
    // joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                int count = 0;
                // the shared pattern and one that pushes others out of the cache
                PcreRegex(QStringLiteral("\\bvalue\\b"), false).ForEachMatch(text, 0, [&](const PcreMatch &) {
                    ++count;
                    return true;
                });
                // Thread and round numbers make each of these 80 patterns distinct. The object is
                // discarded at once, and compiling is its only effect.
                PcreRegex(QStringLiteral("other%1_%2").arg(t).arg(round), false);
                if (count != 2000)
                    ++wrong;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(PcreReplacementTest, ExpandsGroupsEscapesAndCaseChanges)
{
    struct Case {
        const char16_t *Pattern, *Subject, *Replacement, *Expected;
    } cases[] = {
        {u"(\\w+) (\\w+)", u"hello world", u"$2 $1", u"world hello"},
        {u"(\\w+) (\\w+)", u"hello world", u"\\2-\\1", u"world-hello"},
        {u"(?<first>\\w+) (?<second>\\w+)", u"hello world", u"\\g<second> \\g<first>", u"world hello"},
        {u"(\\w+) (\\w+)", u"hello world", u"\\g<2>", u"world"},
        {u"(a)", u"a", u"\\$1 \\\\ $ \\q", u"$1 \\ $ \\q"},
        {u"(a)", u"a", u"$10", u"a0"},                          // no group 10: group 1, then "0"
        {u"(a)|(b)", u"b", u"[$1][$2]", u"[][b]"},              // a group that took no part
        {u"(\\w+) (\\w+)", u"hello world", u"\\U$1\\E $2", u"HELLO world"},
        {u"(.+)", u"MiXeD", u"\\L$1!", u"mixed!"},
        {u"(\\w+) (\\w+)", u"hello world", u"\\u$1 \\u$2", u"Hello World"},
        {u"(\\w+)", u"HELLO", u"\\l$1", u"hELLO"},
        {u".+", u"hELLO wORLD", u"\\F$0", u"Hello world"},
        {u".+", u"HELLO", u"\\f$0", u"hELLO"},
        {u".+", u"hello wORLD o'neil", u"\\I$0", u"Hello World O'Neil"},
        {u".+", u"Hello World", u"\\i$0", u"hello world"},
        {u"(\\w+)", u"straße", u"\\U$1", u"STRASSE"},
        {u"(x)", u"x", u"\\U$1\\lAB", u"XaB"},                 // \l inside \U changes one character
    };
    // Examples of case changes: "\F" uppercases the first character and lowercases the rest. "\I"
    // capitalises each word, including after an apostrophe ("o'neil" to "O'Neil"). "\U" uses full
    // mappings, so "straße" grows to "STRASSE".
    for (const Case &c : cases) {
        const PcreRegex regex(Q(c.Pattern), false);
        EXPECT_EQ(PcreReplaceAll(regex, Q(c.Subject), Q(c.Replacement)), Q(c.Expected))
            << QString::fromUtf16(c.Replacement).toStdString();
    }
}

TEST(PcreReplacementTest, ReferenceToMissingGroupIsAnError)
{
    const PcreRegex regex(QStringLiteral("(?<word>a)"), false);
    // The pattern has one group, named "word". Each reference names a number above 1 or an unknown
    // name, and is rejected when the replacement is built, before any matching.
    for (const char *bad : {"$2", "\\3", "\\g<other>", "\\g<5>"})
        EXPECT_THROW(PcreReplacement(QString::fromLatin1(bad), regex), PcreRegexError) << bad;
}

TEST(RegexProcsTest, ReplaceAllAndFirstMatch)
{
    EXPECT_EQ(RegexReplaceAll(QStringLiteral("a1b22c"), QStringLiteral("\\d+"), QStringLiteral("<$0>"), false),
              QStringLiteral("a<1>b<22>c"));
    // every line start, whatever its line break
    EXPECT_EQ(RegexReplaceAll(QStringLiteral("a\nb\r\nc\rd"), QStringLiteral("^"), QStringLiteral("// "), false),
              QStringLiteral("// a\n// b\r\n// c\r// d"));
    // Returns the text as it stands in the subject ("Abc"), not the pattern's spelling.
    EXPECT_EQ(RegexFirstMatch(QStringLiteral("x Abc abc"), QStringLiteral("abc"), true), QStringLiteral("Abc"));
    // No match gives a null QString rather than an error.
    EXPECT_EQ(RegexFirstMatch(QStringLiteral("xyz"), QStringLiteral("abc"), false), QString());
    // Both helpers pass compile errors, and replacement errors such as "$1" with no group, on to
    // the caller.
    EXPECT_THROW(RegexFirstMatch(QStringLiteral("x"), QStringLiteral("("), false), PcreRegexError);
    EXPECT_THROW(RegexReplaceAll(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("$1"), false), PcreRegexError);
}

TEST(RegexProcsTest, AllMatchesRowsEndAtTheHighestGroupThatTookPart)
{
    struct Case {
        const char16_t *Pattern, *Subject;
        // One row per match: the 1-based start of the whole match, then one entry per group up to
        // the highest group that took part. A group that took no part before that gets 0 and an
        // empty text. In "ab a", the second match "a" leaves out group 2, so its row has two
        // entries.
        TArrayOfArrayOfInteger Offsets;
        TArrayOfArrayOfString Texts;
    } cases[] = {
        {u"(a)(b)?", u"ab a", {{1, 1, 2}, {4, 4}}, {{"ab", "a", "b"}, {"a", "a"}}},
        {u"(a)?(b)", u"b", {{1, 0, 1}}, {{"b", "", "b"}}},
        {u"b", u"😀b😀b", {{3}, {6}}, {{"b"}, {"b"}}},           // positions in code units
        {u"z", u"abc", {}, {}},
    };
    for (const Case &c : cases) {
        // Pre-filled with stale data so the comparison shows that both arrays are replaced,
        // including by empty ones when nothing matches.
        TArrayOfArrayOfInteger offsets{{99}};
        TArrayOfArrayOfString texts{{"stale"}};
        RegexAllMatches(Q(c.Subject), Q(c.Pattern), false, offsets, texts);
        EXPECT_EQ(offsets, c.Offsets) << QString::fromUtf16(c.Pattern).toStdString();
        EXPECT_EQ(texts, c.Texts) << QString::fromUtf16(c.Pattern).toStdString();
    }
}

TEST(RegexProcsTest, EscapeMakesEveryMetaCharacterLiteral)
{
    // The closing bracket is left as it is; only the opening one is escaped.
    EXPECT_EQ(RegexEscape(QStringLiteral("a.b[1]")), QStringLiteral("a\\.b\\[1]"));
    EXPECT_EQ(RegexEscape(QStringLiteral("c:\\x")), QStringLiteral("c:\\\\x"));
    const QString meta = QStringLiteral("[-{}()*+?.^$|#\\]");
    const QString escaped = RegexEscape(meta);
    // Every character of the meta string, "#" and "-" included, gets a backslash, except the final
    // "]".
    EXPECT_EQ(escaped, QStringLiteral("\\[\\-\\{\\}\\(\\)\\*\\+\\?\\.\\^\\$\\|\\#\\\\]"));
    // the escaped text finds itself and only itself
    EXPECT_EQ(RegexFirstMatch(QStringLiteral("xx") + meta + QStringLiteral("yy"), escaped, false), meta);
}

TEST(RegexProcsTest, Utf8ByteCountsGiveUtf16Positions)
{
    // "a" 1 byte, "é" 2, "😀" 4 (two code units), "b" 1
    const QByteArray text = QStringLiteral("aé😀b").toUtf8();
    // Bytes: "a" at 0, "é" at 1-2, the emoji at 3-6 and "b" at 7, eight in all.
    ASSERT_EQ(text.size(), 8);
    struct Case {
        int Bytes, Units;
    } cases[] = {{0, 0}, {-1, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {8, 5}, {9, 0}};
    // A count that ends inside a character counts that whole character. Two bytes give 2 units
    // (the half of "é" counts), and four bytes give 4 (the emoji's first byte adds both units). A
    // count below 0 or beyond the end gives 0.
    for (const Case &c : cases) {
        EXPECT_EQ(Utf8OffsetToCharCount(text, c.Bytes), c.Units) << c.Bytes;
        EXPECT_EQ(Utf8BytesToCharCount(text, c.Bytes), c.Units) << c.Bytes;
    }
    // A stray continuation byte: skipped by the one, stepped over by the other.
    const QByteArray stray("\x80" "a", 2);
    // The first function skips the stray byte and counts only the "a". The second counts the stray
    // byte as a unit of its own, giving 2.
    EXPECT_EQ(Utf8OffsetToCharCount(stray, 2), 1);
    EXPECT_EQ(Utf8BytesToCharCount(stray, 2), 2);
}

TEST_F(PromptRecorder, ReplaceAllCountedCountsAndSwallowsErrors)
{
    int count = -1;
    // Window 7, with the case-ignoring and preserve-case flags set. Both "Cat" and "cat" are
    // found, and the count is written back through the reference.
    EXPECT_EQ(RegexReplaceAllCounted(7, QStringLiteral("Cat cat"), QStringLiteral("cat"), true, true, count,
                                     QStringLiteral("dog")),
              QStringLiteral("dog dog")); // PreserveCase has no effect here
    EXPECT_EQ(count, 2);
    // "x*" matches empty at 0, at 1 before the emoji and at 3 at the end, never between the
    // emoji's two units. That gives three inserts.
    EXPECT_EQ(RegexReplaceAllCounted(7, QStringLiteral("a😀"), QStringLiteral("x*"), false, false, count,
                                     QStringLiteral("-")),
              QStringLiteral("-a-😀-"));
    EXPECT_EQ(count, 3);
    // An empty subject returns empty text and resets the count to 0.
    EXPECT_EQ(RegexReplaceAllCounted(7, QString(), QStringLiteral("x"), false, false, count, QStringLiteral("y")),
              QString());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(FShown.empty());

    struct Bad {
        const char *Pattern, *Replacement;
    } bad[] = {{"(", "x"}, {"(a)", "$2"}};
    for (const Bad &b : bad) {
        count = -1;
        // A compile error and a missing group reference are both caught here. The function returns
        // the input unchanged, sets the count to 0 and raises one prompt each.
        EXPECT_EQ(RegexReplaceAllCounted(7, QStringLiteral("aaa"), QString::fromLatin1(b.Pattern), false, false, count,
                                         QString::fromLatin1(b.Replacement)),
                  QStringLiteral("aaa"));
        EXPECT_EQ(count, 0);
    }
    ASSERT_EQ(FShown.size(), 2u);
    EXPECT_EQ(FShown[0].Wnd, 7u);
    EXPECT_EQ(FShown[0].Caption, QStringLiteral("Find"));
    EXPECT_EQ(FShown[0].Text, QStringLiteral("The regular expression you entered is incomplete or erroneous."));

    // No window, no message.
    RegexReplaceAllCounted(0, QStringLiteral("aaa"), QStringLiteral("("), false, false, count, QString());
    // Window 0 suppresses the prompt, so the recorder still holds only the two earlier entries.
    EXPECT_EQ(FShown.size(), 2u);
}

TEST(PcreRegexTest, RunawayBacktrackingIsAnErrorNotAHang)
{
    // Forty "a"s and then a "b" make "(a+)+$" fail only after trying an exponential number of
    // splits.
    const QString subject = QString(40, QLatin1Char('a')) + QLatin1Char('b');
    // The pattern compiles without trouble; the error can only come from matching it.
    const PcreRegex regex(QStringLiteral("(a+)+$"), false);
    try {
        regex.ForEachMatch(subject, 0, [](const PcreMatch &) { return true; });
        ADD_FAILURE() << "no error";
    } catch (const PcreRegexError &e) {
        EXPECT_FALSE(e.Message().isEmpty());
        EXPECT_TRUE(e.FirstAttempt());
    }
    // A limit met after earlier matches is not a first-attempt failure.
    const QString later = QStringLiteral("ab\n") + subject;
    // "^ab$" matches the first line, so the limit is hit on a later search attempt.
    try {
        PcreRegex(QStringLiteral("^ab$|(a+)+$"), false).ForEachMatch(later, 0, [](const PcreMatch &) { return true; });
        ADD_FAILURE() << "no error";
    } catch (const PcreRegexError &e) {
        // The first match had already been reported when the limit struck, so the error is not a
        // first-attempt failure.
        EXPECT_FALSE(e.FirstAttempt());
    }
}
