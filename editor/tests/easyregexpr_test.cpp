#include "easyregexpr.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct MatchCase
{
    const char16_t *Pattern;
    bool CaseSensitive;
    const char16_t *Subject;
    int Pos;      // 0-based start of the match
    int Expected; // matched length, -1 for no match
    bool LineEnd; // whether "$" matched (checked on matches only)
};

const char16_t *const Heredoc = u"^[#9#32]*EOT{?![a-z_A-Z0-9]}";

const MatchCase MatchCases[] = {
    // heredoc end word: at the line start after blanks and tabs, not followed by a word character
    {Heredoc, true, u"EOT", 0, 3, false},
    {Heredoc, true, u"  EOT;", 0, 5, false},
    {Heredoc, true, u"\tEOT", 0, 4, false},
    {Heredoc, true, u"EOTX", 0, -1, false},
    {Heredoc, true, u"EOT_", 0, -1, false},
    {Heredoc, true, u"x EOT", 0, -1, false},
    {Heredoc, true, u"x EOT", 2, -1, false}, // not the line start
    // a negated element that does not match ends the match with length 1
    {u"!x", true, u"y", 0, 1, false},
    {u"!x", true, u"", 0, 1, false},
    {u"!x", true, u"x", 0, -1, false},
    {u"ab!c", true, u"abd", 0, 1, false},
    {u"ab!c", true, u"abc", 0, -1, false},
    // outside a group "!" stays in force to the end of the pattern
    {u"!xy", true, u"xy", 0, -1, false},
    {u"!xy", true, u"xa", 0, 1, false},
    {u"!xy", true, u"ab", 0, 1, false},
    // "|" ends the match after its alternative
    {u"a|bc", true, u"a", 0, 1, false},
    {u"a|bc", true, u"abc", 0, 1, false},
    {u"a|bc", true, u"bc", 0, 2, false},
    {u"a|bc", true, u"bd", 0, -1, false},
    // repetitions: most first, fewer on backtracking
    {u"[a-z]+", false, u"ABC", 0, 3, false},
    {u"[a-z]+", false, u"abc1", 0, 3, false},
    {u"[a-z]+", true, u"ABC", 0, -1, false},
    {u"x*y", true, u"xxy", 0, 3, false},
    {u"x*y", true, u"y", 0, 1, false},
    {u"x*y", true, u"xxz", 0, -1, false},
    {u"[a-z]*z", true, u"abz", 0, 3, false},
    {u"{ab}+", true, u"ababx", 0, 4, false},
    {u"a+", true, u"b", 0, -1, false},
    // any character takes the line end once
    {u".", true, u"", 0, 1, false},
    {u"..", true, u"a", 0, 1, false},
    {u"...", true, u"a", 0, -1, false},
    // anchors, codes, escapes
    {u"a$", true, u"a", 0, 1, true},
    {u"a$", true, u"ab", 0, -1, false},
    {u"^a", true, u"ba", 1, -1, false},
    {u"#65", true, u"A", 0, 1, false},
    {u"\\.", true, u".", 0, 1, false},
    {u"\\.", true, u"a", 0, -1, false},
    {u"a{?=b}", true, u"ab", 0, 1, false},
    {u"a{?=b}", true, u"ac", 0, -1, false},
    // classes hold codes 0..254; anything above is outside
    {u"[^a-z]", true, u"A", 0, 1, false},
    {u"[^a-z]", true, u"a", 0, -1, false},
    {u"[^a-z]", true, u"\u20ac", 0, 1, false},
    {u"[a#255]", true, u"\u00ff", 0, -1, false},
    {u"[^a#255]", true, u"\u00ff", 0, 1, false},
    // the subject's end is its length, not a NUL
    {u"a.b", true, u"a\0b", 0, 3, false},
    // leading characters, classes and one repeated element, where the
    // matcher answers without walking the pattern: the line end refuses a
    // character and is taken by a negated class, letters above 255 fold
    {u"ab", true, u"a", 0, -1, false},
    {u"x[^\"]", true, u"x", 0, 1, false},
    {u"[^\"]*", true, u"abc", 0, 3, false},
    {u"[^\"]*", true, u"", 0, 1, false},
    {u"[^a]+", true, u"bc", 1, 1, false},
    {u"x+", true, u"", 0, -1, false},
    {u"ab[0-9]*", true, u"ab12x", 0, 4, false},
    {u"ab[0-9]*", true, u"ab", 0, 2, false},
    {u"\\#[0-9a-f]+", true, u"#", 0, -1, false},
    {u"\\#[0-9a-f]+", true, u"#fg", 0, 2, false},
    {u"a{bc}", true, u"abc", 0, 3, false},
    {u"[a-c]*x", true, u"abx", 0, 3, false},
    {u"[a-c]*x", true, u"abcy", 0, -1, false},
    {u"\"[^\"]*\"", true, u"\"ab\" c", 0, 4, false},
    {u"\"[^\"]*\"", true, u"\"ab", 0, -1, false},
    {u"a[a-c]*cb", true, u"acccbx", 0, 5, false},
    {u"a[a-c]+c", true, u"ac", 0, -1, false},
    {u"I", false, u"\u0131", 0, 1, false},
    {u"s", false, u"\u017f", 0, 1, false},
    {u"[a-z]+", false, u"\u017f", 0, -1, false},
    {u"\u00e9", false, u"\u00c9", 0, 1, false},
};

TEST(EasyRegExpr, StringMatchCases)
{
    for (const MatchCase &c : MatchCases) {
        const QString pattern = QString::fromUtf16(c.Pattern);
        // The subject may hold a NUL: take its length from the literal's end.
        QString subject = QString::fromUtf16(c.Subject);
        if (pattern == QLatin1String("a.b"))
            subject = QString(QChar(u'a')) + QChar(u'\0') + QChar(u'b');
        SCOPED_TRACE(QStringLiteral("%1 on \"%2\" at %3").arg(pattern, subject).arg(c.Pos).toStdString());
        TEasyRegExpr re(pattern, c.CaseSensitive);
        int len = -7;
        bool lineEnd = false;
        const bool ok = re.StringMatch(QStringView(subject), c.Pos, c.Pos == 0, len, lineEnd);
        if (c.Expected < 0) {
            EXPECT_FALSE(ok);
        } else {
            ASSERT_TRUE(ok);
            EXPECT_EQ(len, c.Expected);
            EXPECT_EQ(lineEnd, c.LineEnd);
        }
    }
}

TEST(EasyRegExpr, MatchStopsAtTheGivenEnd)
{
    // A view that ends before the string does: the matcher never reads past it.
    const QString text = QStringLiteral("abcabc");
    TEasyRegExpr re(QStringLiteral("[a-c]+"), true);
    int len = 0;
    bool lineEnd = false;
    ASSERT_TRUE(re.StringMatch(QStringView(text).left(4), 1, false, len, lineEnd));
    EXPECT_EQ(len, 3);
    TEasyRegExpr end(QStringLiteral("c$"), true);
    EXPECT_TRUE(end.StringMatch(QStringView(text).left(3), 2, false, len, lineEnd));
    EXPECT_TRUE(lineEnd);
}

TEST(EasyRegExpr, CaptureGroupsWhenAsked)
{
    TEasyRegExpr re(QStringLiteral("<<<{[A-Z]+}"), true);
    re.MustCaptureGroups = true;
    int len = 0;
    bool lineEnd = false;
    const QString s = QStringLiteral("<<<EOT x");
    ASSERT_TRUE(re.StringMatch(QStringView(s), 0, true, len, lineEnd));
    EXPECT_EQ(len, 6);
    ASSERT_EQ(re.CaptureGroups().size(), 1);
    EXPECT_EQ(re.CaptureGroups().first(), QStringLiteral("EOT"));

    re.MustCaptureGroups = false;
    ASSERT_TRUE(re.StringMatch(QStringView(s), 0, true, len, lineEnd));
    EXPECT_TRUE(re.CaptureGroups().isEmpty());
}

TEST(EasyRegExpr, CompileErrorsNameThePosition)
{
    const struct
    {
        const char *Pattern;
        int Position;
    } cases[] = {
        {"!", 1},     {"a\\", 2},  {"[-a]", 2}, {"[abc", 5}, {"[]", 2},   {"{?a}", 3},
        {"*a", 1},    {"^*", 2},   {"a**", 3},  {"{ab", 4},  {"ab}", 4},  {"#", 1},
        {"#x", 1},    {"#99999", 1}, {"$+", 2}, {"\\a*", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pattern);
        const QString pattern = QString::fromLatin1(c.Pattern);
        if (c.Position < 0) {
            EXPECT_NO_THROW(TEasyRegExpr(pattern, true));
            continue;
        }
        try {
            TEasyRegExpr re(pattern, true);
            ADD_FAILURE() << "compiled";
        } catch (const EEasyRegExprError &e) {
            EXPECT_EQ(e.Position, c.Position);
            EXPECT_EQ(e.Message, QStringLiteral("%1 is invalid mask at (%2)").arg(pattern).arg(c.Position));
        }
    }
}

TEST(EasyRegExpr, FirstElement)
{
    const struct
    {
        const char *Pattern;
        TEasyRegExprKind Kind; // kind of the deciding element
        char16_t Char;
    } cases[] = {
        {"x*y", TEasyRegExprKind::Char, u'x'},
        {"^x*y", TEasyRegExprKind::Star, 0},
        {"^xy", TEasyRegExprKind::Char, u'x'},
        {"\\*a", TEasyRegExprKind::Escape, u'*'},
        {"{.}", TEasyRegExprKind::Any, 0},
        {"$[ab]", TEasyRegExprKind::Class, 0},
        {"^", TEasyRegExprKind::Char, 0}, // only the end element: empty lines
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pattern);
        TEasyRegExpr re(QString::fromLatin1(c.Pattern), true);
        const int i = re.FirstElement();
        ASSERT_GE(i, 0);
        EXPECT_EQ(re.Elements()[size_t(i)].Kind, c.Kind);
        EXPECT_EQ(re.Elements()[size_t(i)].Char, c.Char);
    }
}

TEST(EasyRegExpr, FindForwardAndBackward)
{
    const struct
    {
        const char *Pattern;
        const char *Subject;
        int From;
        bool Forward;
        bool Found;
        int Start, Len;
        bool CaseSensitive = true;
    } cases[] = {
        {"b+", "aabbb", 1, true, true, 3, 3},
        {"a", "abca", 4, false, true, 4, 1},
        {"a", "abca", 3, false, true, 1, 1},
        {"zz", "abc", 1, true, false, 0, 0},
        {"$", "abc", 1, true, true, 4, 0},
        {"^$", "", 1, true, true, 0, 0},
        {"x", "", 1, true, false, 0, 0},
        {"^b", "ab", 1, true, false, 0, 0},
        // Positions whose character cannot start a match are passed over.
        {"^a", "abca", 4, false, true, 1, 1},
        {"^a", "abca", 2, true, false, 0, 0},
        {"[0-9]x", "a1b2x", 1, true, true, 4, 2},
        {"c", "abc", 1, true, true, 3, 1},
        {"a", "bbb", 3, false, false, 0, 0},
        {"B[0-9]", "ab1xb2", 1, true, true, 2, 2, false},
        {"B[0-9]", "ab1xb2", 6, false, true, 5, 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Pattern) + " in " + c.Subject);
        TEasyRegExpr re(QString::fromLatin1(c.Pattern), c.CaseSensitive);
        int start = c.From;
        int len = -1;
        EXPECT_EQ(re.FindString(QString::fromLatin1(c.Subject), start, len, c.Forward), c.Found);
        if (c.Found && *c.Subject) {
            EXPECT_EQ(start, c.Start);
            EXPECT_EQ(len, c.Len);
        }
        if (!c.Found) {
            EXPECT_EQ(start, 0);
            EXPECT_EQ(len, 0);
        }
    }
}

// The search's shortcuts (skipping to the first character, checking the
// prefix, the fast forms) find exactly what the full walk finds: with
// captures wanted the full walk runs at every position.
TEST(EasyRegExpr, FindShortcutsAgreeWithTheFullWalk)
{
    const char *patterns[] = {"item[0-9]+", "item[0-9]*x", "^it", "i", "ab|ac", "t[a-z]+s", "[0-9]+",
                              "x*", "e$", "(it)+e", "it.m", "I[0-9]", "te?m", "[^ ]+m"};
    const char alphabet[] = "item0123 xabcs";
    std::mt19937 rnd(11);
    for (const char *pattern : patterns) {
        for (const bool caseSensitive : {true, false}) {
            TEasyRegExpr fast(QString::fromLatin1(pattern), caseSensitive);
            TEasyRegExpr full(QString::fromLatin1(pattern), caseSensitive);
            full.MustCaptureGroups = true;
            for (int round = 0; round < 200; ++round) {
                QString subject;
                for (int k = int(rnd() % 24); k > 0; --k)
                    subject += QChar(alphabet[rnd() % (sizeof alphabet - 1)]);
                if (rnd() % 3 == 0)
                    subject = subject.toUpper();
                const bool forward = rnd() % 2;
                const int from = int(rnd() % (subject.size() + 2));
                int s1 = from, l1 = -1, s2 = from, l2 = -1;
                const bool f1 = fast.FindString(subject, s1, l1, forward);
                const bool f2 = full.FindString(subject, s2, l2, forward);
                SCOPED_TRACE(std::string(pattern) + " in \"" + subject.toStdString() + "\" from "
                             + std::to_string(from) + (forward ? " forward" : " backward"));
                EXPECT_EQ(f1, f2);
                EXPECT_EQ(s1, s2);
                EXPECT_EQ(l1, l2);
            }
        }
    }
}

} // namespace
