#include "easybrackets.h"
#include "easysource.h"
#include "easysourcemarks.h"

#include "sourcetesthelpers.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

#include <vector>

namespace {

constexpr TEasyBracketKind BkKinds[] = {TEasyBracketKind::Curly, TEasyBracketKind::Round, TEasyBracketKind::Square,
                                        TEasyBracketKind::Angle};

TEasyBracketKind BkKindOf(QChar c)
{
    switch (c.unicode()) {
    case u'(':
    case u')':
        return TEasyBracketKind::Round;
    case u'[':
    case u']':
        return TEasyBracketKind::Square;
    case u'{':
    case u'}':
        return TEasyBracketKind::Curly;
    default:
        return TEasyBracketKind::Angle;
    }
}

// The brackets of Kind read one by one from the text, as the reference.
std::vector<TEasyBracketItem> BkAll(const TEasyStrings &lines, const TEasyCharSet &supported, TEasyBracketKind kind)
{
    std::vector<TEasyBracketItem> out;
    for (int l = 0; l < lines.Count(); ++l) {
        const QString s = lines.GetStr(l);
        for (int i = 0; i < s.size(); ++i)
            if (s[i].unicode() < 256 && supported.test(s[i].unicode()) && BkKindOf(s[i]) == kind)
                out.push_back({QPoint(i, l), s[i] == u'(' || s[i] == u'<' || s[i] == u'[' || s[i] == u'{'});
    }
    return out;
}

// The same sequence as the finder walks it.
std::vector<TEasyBracketItem> BkWalked(const TEasyBrackets &b, TEasyBracketKind kind)
{
    std::vector<TEasyBracketItem> out;
    TEasyBracketItem item;
    QPoint at(0, 0);
    while (b.Next(kind, at, item)) {
        out.push_back(item);
        at = item.FPoint + QPoint(1, 0);
    }
    return out;
}

bool BkBefore(QPoint a, QPoint b) { return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x()); }

} // namespace

TEST(BracketsList, PairsByDepthAcrossLines)
{
    TEasyStrings lines;
    TEasyBracketSummaries kept;
    const TEasyCharSet supported = EasyCharSet("(){}[]<>");
    // "( ( ) ) (" then on the next line "{ ( ) }"
    lines.SetText(QStringLiteral("( ( ) ) (\n{ ( ) } <a>"));
    const TEasyBrackets b(lines, supported, kept);
    EXPECT_EQ(BkWalked(b, TEasyBracketKind::Round).size(), 7u);
    EXPECT_EQ(BkWalked(b, TEasyBracketKind::Curly).size(), 2u);
    EXPECT_EQ(BkWalked(b, TEasyBracketKind::Angle).size(), 2u);
    EXPECT_EQ(BkWalked(b, TEasyBracketKind::Square).size(), 0u);

    const TEasyBracketKind round = TEasyBracketKind::Round;
    QPoint p(1, 0); // just after the first "("
    ASSERT_TRUE(b.FindCloseBracket(round, p));
    EXPECT_EQ(p, QPoint(6, 0));
    p = QPoint(3, 0);
    ASSERT_TRUE(b.FindCloseBracket(round, p));
    EXPECT_EQ(p, QPoint(4, 0));
    p = QPoint(9, 0); // the last "(" holds the next line's pair and stays open
    EXPECT_FALSE(b.FindCloseBracket(round, p));

    p = QPoint(6, 0);
    ASSERT_TRUE(b.FindOpenBracket(round, p));
    EXPECT_EQ(p, QPoint(0, 0));
    p = QPoint(4, 1);
    ASSERT_TRUE(b.FindOpenBracket(round, p));
    EXPECT_EQ(p, QPoint(2, 1));

    // A changed line is read as it stands.
    lines.Put(0, QStringLiteral("x"));
    EXPECT_EQ(BkWalked(b, round).size(), 2u);
    p = QPoint(4, 1);
    EXPECT_FALSE(b.FindOpenBracket(TEasyBracketKind::Curly, p)); // each kind pairs on its own
    TEasyBracketItem item;
    ASSERT_TRUE(b.Next(round, QPoint(0, 1), item));
    EXPECT_EQ(item.FPoint, QPoint(2, 1));
    EXPECT_TRUE(item.FOpen);
    EXPECT_FALSE(b.Next(round, QPoint(9, 9), item));
    ASSERT_TRUE(b.Previous(round, QPoint(9, 9), item));
    EXPECT_EQ(item.FPoint, QPoint(4, 1));
    EXPECT_FALSE(item.FOpen);
    ASSERT_TRUE(b.Previous(round, QPoint(9, 9), item, true));
    EXPECT_EQ(item.FPoint, QPoint(2, 1));
    EXPECT_FALSE(b.Previous(round, QPoint(2, 1), item));

    // A source that does not look for brackets finds none.
    const TEasyBrackets none(lines, kept);
    EXPECT_TRUE(BkWalked(none, TEasyBracketKind::Curly).empty());
    p = QPoint(1, 1);
    EXPECT_FALSE(none.FindCloseBracket(TEasyBracketKind::Curly, p));
}

// Lines changed, inserted, deleted and exchanged in any order, in a text of
// several blocks of line records: every answer matches the brackets read one
// by one from the text as it stands, also where a search passes over blocks
// whose counts were kept from before the edit.
TEST(BracketsList, AnswersFollowTheTextThroughEditsOfEveryKind)
{
    TEasyStrings lines;
    TEasyBracketSummaries kept;
    const TEasyCharSet supported = EasyCharSet("(){}[]<>");
    QRandomGenerator rng(39);
    // Mostly pairs on one line, now and then a lone bracket (so that the
    // depth changes slowly and searches pass over whole blocks), and rarely
    // an angle bracket (so that blocks without one are passed over too).
    const char *pairs[] = {"(a)", "{b}", "[c]", "x", " ", "([])", "{()}", "[{}]"};
    const char lone[] = "(){}[]";
    auto randomLine = [&] {
        QString s;
        const int n = int(rng.bounded(6));
        for (int i = 0; i < n; ++i)
            s += QLatin1StringView(pairs[rng.bounded(int(std::size(pairs)))]);
        if (rng.bounded(150) == 0)
            s.insert(int(rng.bounded(s.size() + 1)), QChar(lone[rng.bounded(6)]));
        if (rng.bounded(3000) == 0)
            s.insert(int(rng.bounded(s.size() + 1)), QChar(rng.bounded(2) ? u'<' : u'>'));
        return s;
    };
    // An edit puts in a lone bracket: the blocks' counts change.
    auto editLine = [&] {
        QString s = randomLine();
        s.insert(int(rng.bounded(s.size() + 1)), QChar(lone[rng.bounded(6)]));
        return s;
    };
    QStringList start;
    for (int i = 0; i < 5000; ++i)
        start << randomLine();
    lines.SetText(start.join(u'\n'));
    const TEasyBrackets b(lines, supported, kept);

    for (int round = 0; round < 60; ++round) {
        const int n = lines.Count();
        const int at = int(rng.bounded(std::max(n, 1)));
        switch (round % 7) {
        case 0:
            lines.Put(at, editLine());
            break;
        case 1:
            lines.Insert(at, editLine());
            break;
        case 2:
            lines.Delete(at);
            break;
        case 3: {
            const QString a = editLine(), c = editLine();
            lines.InsertLines(at, {QStringView(a), QStringView(c), QStringView(a)});
            break;
        }
        case 4:
            lines.DeleteLines(at, std::min(3000, n - at));
            break;
        case 5:
            lines.Exchange(at, int(rng.bounded(n)));
            break;
        default:
            lines.ReplaceInLine(at, 0, 1, QStringLiteral("}"));
            break;
        }
        if (lines.Count() < 2000)
            for (int i = 0; i < 3000; ++i)
                lines.Add(randomLine());
        for (TEasyBracketKind kind : BkKinds) {
            const std::vector<TEasyBracketItem> all = BkAll(lines, supported, kind);
            // Searches from a few places, the far ends and both sides of the
            // edit included, so that they cross blocks whose counts are kept.
            const int probeLines[] = {0, lines.Count() - 1, at - 2500, at - 800, at + 800, at + 2500,
                                      int(rng.bounded(lines.Count()))};
            for (int probeLine : probeLines) {
                const int line = std::clamp(probeLine, 0, lines.Count() - 1);
                const QPoint from(int(rng.bounded(12)), line);
                const auto first = std::find_if(all.begin(), all.end(), [&](const TEasyBracketItem &x) {
                    return !BkBefore(x.FPoint, from);
                });
                TEasyBracketItem item;
                const bool next = b.Next(kind, from, item);
                ASSERT_EQ(next, first != all.end()) << round;
                if (next)
                    EXPECT_EQ(item.FPoint, first->FPoint) << round;
                const bool previous = b.Previous(kind, from, item);
                ASSERT_EQ(previous, first != all.begin()) << round;
                if (previous)
                    EXPECT_EQ(item.FPoint, std::prev(first)->FPoint) << round;
                // The closing partner of depth 1 from here.
                int depth = 1;
                QPoint want(-1, -1);
                for (auto it = first; it != all.end() && want.y() < 0; ++it)
                    if (it->FOpen)
                        ++depth;
                    else if (--depth == 0)
                        want = it->FPoint;
                QPoint p = from;
                EXPECT_EQ(b.FindCloseBracket(kind, p), want.y() >= 0) << round;
                if (want.y() >= 0)
                    EXPECT_EQ(p, want) << round;
                // Back from the last bracket before here (a closing one
                // pairs with its opening one).
                if (first == all.begin())
                    continue;
                const TEasyBracketItem last = *std::prev(first);
                int surplus = 0;
                want = QPoint(-1, -1);
                for (auto it = first; it != all.begin() && want.y() < 0;) {
                    --it;
                    if (!it->FOpen)
                        ++surplus;
                    else if (surplus == 1)
                        want = it->FPoint;
                    else
                        --surplus;
                }
                p = last.FPoint;
                EXPECT_EQ(b.FindOpenBracket(kind, p), want.y() >= 0) << round;
                if (want.y() >= 0)
                    EXPECT_EQ(p, want) << round;
            }
        }
    }
    EXPECT_GT(kept.BlocksRead(), 50u) << "the searches passed over blocks by their counts";
}

// A large text full of brackets highlighted to its end holds nothing for
// its brackets until they are asked for, and then a few counts per block of
// lines: not an entry per bracket. A search asked again reads no block
// again; an edit has only its own block read again.
TEST(BracketsList, ABracketHeavyTextHoldsCountsPerBlockNotPerBracket)
{
    TEasyParser parser;
    LoadCodeParser(parser);
    TEasyEditSource src;
    src.SetParser(&parser);
    src.SetSupportedBrackets(EasyCharSet("(){}[]<>"));
    src.SetNeedBrackets(true);
    QStringList text{QStringLiteral("f(function () {")};
    for (int i = 0; i < 60000; ++i)
        text << QStringLiteral("  a[%1] = {b: [(c), <d>, (e[f])]};").arg(i);
    text << QStringLiteral("});");
    src.SetStrings(text);
    src.ParseToLine(EasyMaxInt);
    TEasyEditSourceMarks *marks = src.EditMarks();
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->BracketBytes(), 0u) << "nothing held while nothing was asked";

    const TEasyBrackets b = marks->Brackets(src);
    QPoint p(15, 0); // after the "{" of the first line
    ASSERT_TRUE(b.FindCloseBracket(TEasyBracketKind::Curly, p));
    EXPECT_EQ(p, QPoint(0, 60001));
    p = QPoint(2, 0);
    ASSERT_TRUE(b.FindCloseBracket(TEasyBracketKind::Round, p));
    EXPECT_EQ(p, QPoint(1, 60001));
    // 60,000 lines of 14 brackets: 6.7 MB as 8-byte entries.
    const size_t brackets = size_t(60000) * 14;
    const size_t blocks = size_t(src.Strings().Count()) / 1024 + 2;
    EXPECT_LE(marks->BracketBytes(), blocks * 256) << "for " << brackets << " brackets";
    EXPECT_GT(marks->BracketBytes(), 0u);

    const TEasyBracketSummaries &kept = marks->BracketSummaries();
    const quint64 read = kept.BlocksRead();
    p = QPoint(15, 0);
    ASSERT_TRUE(b.FindCloseBracket(TEasyBracketKind::Curly, p));
    EXPECT_EQ(kept.BlocksRead(), read) << "the counts of every block were kept";
    src.JumpTo(2, 30000);
    src.InsertString(QStringLiteral("}"));
    p = QPoint(15, 0);
    ASSERT_TRUE(b.FindCloseBracket(TEasyBracketKind::Curly, p));
    EXPECT_EQ(p, QPoint(2, 30000)) << "the typed brace closes the function";
    EXPECT_EQ(kept.BlocksRead(), read + 1) << "only the edited block read again";
    p = QPoint(3, 30000);
    ASSERT_TRUE(b.FindCloseBracket(TEasyBracketKind::Curly, p));
    EXPECT_EQ(p, QPoint(0, 60001));
    EXPECT_EQ(kept.BlocksRead(), read + 1);
}

// The supported set decides which characters are brackets ("<" and ">"
// only when supported), and a text without a parser is read as well.
TEST(BracketsList, TheSupportedSetAndTextWithoutAParser)
{
    TEasyEditSource src;
    src.SetNeedBrackets(true);
    src.SetStrings({QStringLiteral("if (a[1]) {"), QString(), QStringLiteral("<x>")});
    TEasyEditSourceMarks *marks = src.EditMarks();
    ASSERT_NE(marks, nullptr);
    const std::vector<TEasyBracketItem> round = BkWalked(marks->Brackets(src), TEasyBracketKind::Round);
    ASSERT_EQ(round.size(), 2u);
    EXPECT_EQ(round[0].FPoint, QPoint(3, 0));
    EXPECT_TRUE(round[0].FOpen);
    EXPECT_EQ(round[1].FPoint, QPoint(8, 0));
    EXPECT_FALSE(round[1].FOpen);
    TEasyBracketItem item;
    ASSERT_TRUE(marks->Brackets(src).Next(TEasyBracketKind::Curly, QPoint(0, 0), item));
    EXPECT_EQ(item.FPoint, QPoint(10, 0));
    EXPECT_FALSE(marks->Brackets(src).Next(TEasyBracketKind::Angle, QPoint(0, 0), item));
    src.SetSupportedBrackets(EasyCharSet("()[]{}<>"));
    ASSERT_TRUE(marks->Brackets(src).Previous(TEasyBracketKind::Angle, QPoint(0, 3), item));
    EXPECT_EQ(item.FPoint, QPoint(2, 2));
    EXPECT_FALSE(item.FOpen);
    src.JumpTo(0, 1);
    src.InsertString(QStringLiteral("]"));
    const std::vector<TEasyBracketItem> square = BkWalked(marks->Brackets(src), TEasyBracketKind::Square);
    ASSERT_EQ(square.size(), 3u);
    EXPECT_EQ(square[2].FPoint, QPoint(0, 1));
    QPoint p(7, 0);
    ASSERT_TRUE(marks->Brackets(src).FindOpenBracket(TEasyBracketKind::Square, p));
    EXPECT_EQ(p, QPoint(5, 0));
    src.SetNeedBrackets(false);
    EXPECT_FALSE(marks->Brackets(src).Next(TEasyBracketKind::Square, QPoint(0, 0), item));
}
