// Incremental highlighting of the text source: laziness, the passes, and the
// two invariants (incremental = full re-parse after any edits; CR LF = LF).
#include "sourcetesthelpers.h"

#include <QBuffer>

#include <random>

namespace {

constexpr TEasySourceOptions kPlain = srAutoIndent | srAllowUndo | srBeyondEol;

class Highlight : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadCodeParser(P);
        ASSERT_TRUE(P.RuleErrors().empty());
        S.SetOptions(kPlain);
        S.SetParser(&P);
    }
    void Expect(const char *Where)
    {
        S.ParseToLine(EasyMaxInt);
        const auto want = FullParse(LinesOf(S), &P, S.Options());
        const auto got = Snapshot(S);
        ASSERT_EQ(got.size(), want.size()) << Where;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << Where << ", line " << i;
    }
    TEasyParser P;
    TEasyEditSource S;
};

QStringList Numbered(int n, const QString &pattern)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << pattern.arg(i);
    return l;
}

} // namespace

TEST_F(Highlight, TypingThatKeepsTheEndStateTokenisesOnlyThatLine)
{
    S.SetStrings(Numbered(200, QStringLiteral("var x%1 = 1;")));
    S.ParseToLine(EasyMaxInt);
    const quint64 before = S.TokenisedLineCount();
    S.JumpTo(4, 50);
    S.InsertString(QStringLiteral("y"));
    S.ParseToLine(EasyMaxInt);
    EXPECT_EQ(S.TokenisedLineCount() - before, 1u);
    EXPECT_EQ(S.Strings().GetData(50, 5), ctIdent);
    // A line break in the middle re-tokenises the two halves only: the lines
    // below moved but start from the same context.
    const quint64 mid = S.TokenisedLineCount();
    S.BreakString();
    S.ParseToLine(EasyMaxInt);
    EXPECT_EQ(S.TokenisedLineCount() - mid, 2u);
    Expect("after the break");
}

TEST_F(Highlight, OpeningACommentIsFollowedOnlyAsFarAsAsked)
{
    S.SetStrings(Numbered(1000, QStringLiteral("x%1 = 2;")));
    S.ParseToLine(EasyMaxInt);
    const quint64 start = S.TokenisedLineCount();
    S.JumpTo(0, 10);
    S.InsertString(QStringLiteral("/*"));
    EXPECT_EQ(S.ParserStr(), 10);
    S.ParseToLine(30);
    EXPECT_EQ(S.TokenisedLineCount() - start, 21u); // line 10 at once, 11..30 on request
    EXPECT_EQ(S.Strings().GetData(30, 1), ctComment);
    EXPECT_EQ(S.Strings().GetState(30), csComment);

    // Closing it again: line 11 starts from its old context once more and
    // everything after it is skipped.
    S.DeleteString(2);
    const quint64 closed = S.TokenisedLineCount();
    S.ParseToLine(EasyMaxInt);
    EXPECT_LE(S.TokenisedLineCount() - closed, 21u);
    Expect("after closing the comment");
}

// A skipped line hands on its save state, its stack and its JSX stacks, not
// those of the line before it.
TEST_F(Highlight, SkippedLineHandsOnItsWholeContext)
{
    struct Case
    {
        const char *Name;
        QStringList Lines;
        int Edited;   // typed on, end context unchanged
        int Invalid;  // tokenised again after the edited one was skipped
    };
    const Case cases[] = {
        {"save-state stack", {QStringLiteral("a"), QStringLiteral("<? b"), QStringLiteral("c ?> d"), QStringLiteral("e")}, 1, 2},
        {"nested stack", {QStringLiteral("<?"), QStringLiteral("<? b"), QStringLiteral("c ?> d ?> f"), QStringLiteral("g")}, 1, 2},
        {"jsx stack", {QStringLiteral("a"), QStringLiteral("<div x"), QStringLiteral("y / z"), QStringLiteral("w")}, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        S.SetStrings(c.Lines);
        S.ParseToLine(EasyMaxInt);
        S.JumpTo(S.LineEndCol(c.Edited), c.Edited);
        S.InsertString(QStringLiteral("q"));
        S.InvalidateLines(c.Invalid, c.Invalid);
        ASSERT_EQ(S.ParserStr(), c.Edited);
        Expect(c.Name);
    }
}

TEST_F(Highlight, HeredocEndWordsFollowEdits)
{
    S.SetStrings({QStringLiteral("<<<EOT"), QStringLiteral("x"), QStringLiteral("EOT"), QStringLiteral("y"),
                  QStringLiteral("<<<EOF"), QStringLiteral("EOT"), QStringLiteral("EOF"), QStringLiteral("z")});
    S.ParseToLine(EasyMaxInt);
    EXPECT_EQ(S.Strings().GetState(1), csHeredoc);
    EXPECT_EQ(S.Strings().GetState(2), csCode);
    EXPECT_EQ(S.Strings().GetState(4), csHeredoc);
    // Renaming the first end word keeps the state after line 0 but changes
    // where the heredoc ends.
    S.JumpTo(5, 0);
    S.DeleteString(1);
    S.InsertString(QStringLiteral("F"));
    EXPECT_EQ(S.Strings().GetStr(0), QStringLiteral("<<<EOF"));
    Expect("renamed end word");
    EXPECT_EQ(S.Strings().GetState(2), csHeredoc);
    // Lines inserted above move the end rules with their lines: typing on
    // the line that now has the opener's old number changes nothing.
    S.JumpTo(0, 0);
    S.BreakString();
    S.BreakString();
    S.JumpTo(0, 0);
    S.InsertString(QStringLiteral("q"));
    Expect("lines inserted above");
    EXPECT_EQ(S.Strings().GetState(2), csHeredoc);
    S.JumpTo(1, 0);
    S.JoinStrings();
    S.InsertString(QStringLiteral("r"));
    Expect("line joined above");

    // An end word met before the heredoc that uses it is plain heredoc text.
    S.SetStrings({QStringLiteral("<<<A"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("<<<B"),
                  QStringLiteral("B")});
    S.ParseToLine(EasyMaxInt);
    EXPECT_EQ(S.Strings().GetState(1), csHeredoc);
    S.JumpTo(0, 1);
    S.InsertString(QStringLiteral(" "));
    EXPECT_EQ(S.Strings().GetState(1), csHeredoc);
    Expect("edited before a later heredoc");
}

TEST_F(Highlight, DocumentsSharingAParserKeepTheirOwnHeredocs)
{
    TEasyEditSource other;
    other.SetParser(&P);
    S.SetStrings({QStringLiteral("<<<EOT"), QStringLiteral("END"), QStringLiteral("EOT"), QStringLiteral("x")});
    other.SetStrings({QStringLiteral("<<<END"), QStringLiteral("EOT"), QStringLiteral("END"), QStringLiteral("x")});
    for (int pass = 0; pass < 2; ++pass) {
        S.ParseToLine(EasyMaxInt);
        other.ParseToLine(EasyMaxInt);
        for (TEasyEditSource *s : {&S, &other}) {
            EXPECT_EQ(s->Strings().GetState(1), csHeredoc);
            EXPECT_EQ(s->Strings().GetState(2), csCode);
        }
        // Typing in one document leaves the other's highlighting alone.
        S.JumpTo(0, 3);
        S.InsertString(QStringLiteral("y"));
        EXPECT_EQ(other.ParserStr(), 4);
    }
}

TEST_F(Highlight, JsxTagsCarryAcrossLines)
{
    // "<-" records a closing tag; the "/" on the next line ends it and loads
    // the state saved before the tag.
    S.SetStrings({QStringLiteral("v <-"), QStringLiteral("x / y"), QStringLiteral("z")});
    S.ParseToLine(EasyMaxInt);
    EXPECT_EQ(S.Strings().GetState(0), csJsx);
    ASSERT_NE(S.Strings().Item(0).ExtraData(), nullptr);
    ASSERT_TRUE(S.Strings().Item(0).ExtraData()->FJsx);
    EXPECT_EQ(S.Strings().Item(0).ExtraData()->FJsx->FJsxClosing, TEasyStateStack{1});
    EXPECT_EQ(S.Strings().GetState(1), csCode);
    EXPECT_EQ(S.Strings().GetData(1, 5), ctIdent);
    // Only the tag line is edited; the next line starts from the same stacks.
    S.JumpTo(0, 0);
    S.InsertString(QStringLiteral("w"));
    Expect("edited the tag line");
}

TEST_F(Highlight, NoParserMarksUrlsOnly)
{
    S.SetParser(nullptr);
    S.SetOptions(kPlain | srHighlightUrls);
    S.SetStrings({QStringLiteral("see http://x.org/a?b=1 now"), QStringLiteral("mail me@example.org."), QString()});
    S.ParseToLine(EasyMaxInt);
    const QString l0 = S.Strings().GetStr(0);
    const int u0 = int(l0.indexOf(QStringLiteral("http"))), u1 = int(l0.indexOf(QStringLiteral(" now")));
    for (int i = 0; i < l0.size(); ++i)
        EXPECT_EQ(S.Strings().GetData(0, i + 1), (i >= u0 && i < u1) ? 8 : 65535) << i;
    EXPECT_EQ(S.Strings().GetData(1, 9), 8);
    EXPECT_EQ(S.Strings().GetData(1, 1), 65535);
    EXPECT_EQ(S.UrlStyle(), 8);
    // With a parser: its "turl" style.
    S.SetParser(&P);
    S.ParseToLine(EasyMaxInt);
    EXPECT_EQ(S.UrlStyle(), ctUrl);
    EXPECT_EQ(S.Strings().GetData(0, u0 + 1), ctUrl);
    EXPECT_EQ(S.Strings().GetData(0, 1), ctIdent);
}

// Every kind of address is marked, in any case; runs that only look alike
// are not.
TEST_F(Highlight, UrlPassMarksEveryKindOfAddress)
{
    S.SetParser(nullptr);
    S.SetOptions(kPlain | srHighlightUrls);
    const struct
    {
        const char *Word;
        bool Address;
    } cases[] = {
        {"www.x.org", true},     {"WWW.X.ORG", true},     {"http://x", true},  {"HTTPS://x/y?z=1", true},
        {"gopher://x", true},    {"Ftp://x", true},       {"file:///tmp/a", true}, {"mailto:me", true},
        {"MailTo:me", true},     {"me@example.org", true}, {"a.b@c-d.e", true},
        {"color:red", false},    {"hx://x", false},       {"wwwx", false},     {"me@", false},
        {"a@b@c.d", false},      {"foo.bar", false},      {"http:/x", false},
        {"@a.b", true},          {"@media", false},       {"a.b@cd", false},
    };
    QStringList lines;
    for (const auto &c : cases)
        lines << QStringLiteral("( %1 )").arg(QLatin1String(c.Word));
    S.SetStrings(lines);
    S.ParseToLine(EasyMaxInt);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(S.Strings().GetData(i, 3) == 8, cases[i].Address) << cases[i].Word;
}

TEST_F(Highlight, SpellingChecksOnlySpellTokens)
{
    QStringList asked;
    S.OnWordSpell = [&](TCustomEasyEditSource *, const QString &w, bool &ok) {
        asked << w;
        ok = w != QStringLiteral("teh");
    };
    S.SetOptions(kPlain | srLiveSpell);
    S.SetStrings({QStringLiteral("teh = 1; /* teh cat, */ \"teh\"")});
    S.ParseToLine(EasyMaxInt);
    // The identifier is not a spell token: never asked.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("teh"), QStringLiteral("cat"), QStringLiteral("teh")}));
    const QString l = S.Strings().GetStr(0);
    const int inComment = int(l.indexOf(QStringLiteral("teh cat")));
    const int inString = int(l.lastIndexOf(QStringLiteral("teh")));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(S.Strings().GetData(0, inComment + 1 + k), ctComment + 32767);
        EXPECT_EQ(S.Strings().GetData(0, inString + 1 + k), ctString + 32767);
        EXPECT_EQ(S.Strings().GetData(0, 1 + k), ctIdent);
    }
    EXPECT_EQ(S.Strings().GetData(0, inComment + 5), ctComment);
    EXPECT_TRUE(S.IsSpellToken(0, inComment + 5));
    EXPECT_FALSE(S.IsSpellToken(0, 1));
    EXPECT_FALSE(S.IsSpellToken(0, 0));
    EXPECT_TRUE(S.IsStringToken(0, inString));     // the opening quote
    EXPECT_FALSE(S.IsStringToken(0, inComment + 5));
    // Without a parser every word is asked; a rejected one gets 65534.
    S.SetParser(nullptr);
    S.SetOptions(kPlain | srLiveSpell);
    asked.clear();
    S.ParseToLine(EasyMaxInt);
    EXPECT_EQ(asked.size(), 5);
    EXPECT_EQ(S.Strings().GetData(0, 1), 65534);
    EXPECT_FALSE(S.IsStringToken(0, 1));
    // Pieces of an identifier joined by "_" are never asked about alone.
    asked.clear();
    S.SetStrings({QStringLiteral("teh_x _teh teh__ teh")});
    S.ParseToLine(EasyMaxInt);
    EXPECT_EQ(asked, QStringList{QStringLiteral("teh")});
    EXPECT_EQ(S.Strings().GetData(0, 1), 65535);
    EXPECT_EQ(S.Strings().GetData(0, 18), 65534);
}

// Records the special words highlighting offers to the marks keeper.
class RecordingMarks : public TEasySourceMarks
{
public:
    bool NeedSpecialWords(const TCustomEasyEditSource &) const override { return true; }
    void OfferSpecialWord(TCustomEasyEditSource &, int Line, int CharPos, int Len, int Token, bool LineStart) override
    {
        Offers.push_back({Line, CharPos, Len, Token, LineStart});
    }
    struct Offer { int Line, CharPos, Len, Token; bool LineStart; };
    std::vector<Offer> Offers;
};

TEST_F(Highlight, SpecialWordsAreOfferedPerLine)
{
    auto marks = std::make_unique<RecordingMarks>();
    RecordingMarks *m = marks.get();
    S.SetMarks(std::move(marks));
    S.SetStrings({QStringLiteral("if (a[1]) {"), QString(), QStringLiteral("<x>")});
    S.ParseToLine(EasyMaxInt);
    // Each line starts with a line-start offer; an empty line gets exactly one.
    ASSERT_FALSE(m->Offers.empty());
    EXPECT_TRUE(m->Offers.front().LineStart);
    EXPECT_EQ(m->Offers.front().Token, ctKeyword);
    int line1 = 0;
    for (const auto &o : m->Offers)
        if (o.Line == 1) {
            ++line1;
            EXPECT_TRUE(o.LineStart);
            EXPECT_EQ(o.CharPos, 1);
            EXPECT_EQ(o.Len, 1);
        }
    EXPECT_EQ(line1, 1);
}

TEST_F(Highlight, EmptyLineAdvancesTheStateAndLoadWithEmptyStackKeepsIt)
{
    // An empty line is one ParseString call; "?>" with an empty stack loads nothing.
    S.SetStrings({QStringLiteral("/* a"), QString(), QStringLiteral("*/ ?> b")});
    S.ParseToLine(EasyMaxInt);
    EXPECT_EQ(S.Strings().GetState(1), csComment);
    EXPECT_EQ(S.Strings().Item(1).FPrevState, csComment);
    EXPECT_EQ(S.Strings().GetState(2), csCode);
    EXPECT_EQ(S.Strings().GetSaveState(2), 0);
}

TEST_F(Highlight, EditsThatChangeTheEndStateWidenTheChangedRange)
{
    FakeView v(S);
    S.SetStrings({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    S.ParseToLine(EasyMaxInt);
    v.Seen.clear();
    S.JumpTo(1, 0);
    S.InsertString(QStringLiteral("x"));
    ASSERT_FALSE(v.Ends().empty());
    EXPECT_EQ(v.Ends().back().LastLine, 0);
    S.InsertString(QStringLiteral("/*"));
    EXPECT_EQ(v.Ends().back().LastLine, EasyMaxInt);
}

// Highlighting line by line after random edits equals a full re-parse.
TEST_F(Highlight, RandomEditsMatchAFullReparse)
{
    const QStringList fragments = {
        QStringLiteral("var"), QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("12"), QStringLiteral("/*"),
        QStringLiteral("*/"), QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("<<<EOT"),
        QStringLiteral("EOT"), QStringLiteral("EOT"), QStringLiteral("AB"), QStringLiteral("AB"), QStringLiteral("<<<AB"),
        QStringLiteral("<?"), QStringLiteral("*/"), QStringLiteral("\""),
        QStringLiteral("?>"), QStringLiteral("<a"), QStringLiteral("<-"), QStringLiteral("/"), QStringLiteral(">"),
        QStringLiteral(";"), QStringLiteral("if"), QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("\t"),
    };
    // Tabs stay in the text as typed, so the fresh source must keep them too.
    S.SetOptions(kPlain | srLeaveTabs);
    // With a small budget the codes of most lines are let go while the
    // edits go on and made again when read: edits into such lines, splits
    // and joins across them, and undo must still end with the codes of a
    // full parse.
    struct Case {
        const char *Name;
        qint64 Budget;
        int KeepLines;
        bool Undo;
    };
    const Case cases[] = {
        {"every code kept", TEasyEditSource::DefaultCodesBudget, TEasyEditSource::DefaultCodesKeepLines, false},
        {"codes kept for a few lines", 24, 2, true},
        {"codes kept for the line tokenised only", 0, 0, true},
    };
    for (const Case &c : cases)
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(c.Name);
        SCOPED_TRACE(seed);
        S.SetCodesBudget(c.Budget, c.KeepLines);
        int dropped = 0;
        std::mt19937 rnd(seed);
        auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
        auto fragment = [&] { return fragments[pick(int(fragments.size()))]; };
        QStringList start;
        for (int i = 0; i < 30; ++i) {
            QString l;
            for (int k = pick(5); k > 0; --k)
                l += fragment();
            start << l;
        }
        S.SetStrings(start);
        S.ParseToLine(EasyMaxInt);
        for (int step = 0; step < 150; ++step) {
            const int count = S.Strings().Count();
            const int y = pick(std::max(count, 1));
            // Line starts often: that is where heredocs end.
            S.JumpTo(pick(3) == 0 ? 0 : pick(S.LineEndCol(y) + 2), y);
            switch (pick(c.Undo ? 7 : 6)) {
            case 0:
            case 1:
                S.InsertString(fragment());
                break;
            case 6:
                for (int k = 1 + pick(3); k > 0 && S.UndoAvailable(); --k)
                    S.Undo();
                break;
            case 2:
                S.BreakString();
                break;
            case 3:
                S.DeleteString(1 + pick(4));
                break;
            case 4: { // block delete of a few lines, as one update
                S.BeginSourceUpdate(oprDeleteBlock);
                for (int k = pick(4); k > 0; --k) {
                    S.DeleteString(EasyMaxInt);
                    S.JoinStrings();
                }
                S.EndSourceUpdate();
                break;
            }
            default: { // paste of several lines
                S.BeginSourceUpdate(oprInsertBlock);
                for (int k = 1 + pick(3); k > 0; --k) {
                    S.InsertString(fragment() + fragment());
                    S.BreakString();
                    S.JumpTo(0, S.CurrentPosition().y() + 1);
                }
                S.EndSourceUpdate();
                break;
            }
            }
            // A view shows some lines now and then.
            if (pick(3) == 0)
                S.ParseToLine(pick(S.Strings().Count() + 1));
            for (int i = 0; i < S.Strings().Count(); ++i)
                dropped += S.Strings().CodesDropped(i);
            if (step % 10 == 9)
                Expect("random edits");
            if (HasFatalFailure())
                return;
        }
        Expect("end of run");
        if (c.Budget < 100)
            EXPECT_GT(dropped, 0) << "no line let its codes go";
        else
            EXPECT_EQ(dropped, 0) << "a small document keeps every code";
    }
}

// CR LF, LF and lone CR texts give the same lines, tokens and states.
TEST_F(Highlight, LineBreaksDoNotChangeTheTokens)
{
    const QByteArray lf = "var a = \"x\\\"y\";\n/* c\n c */ <<<EOT\nq\nEOT <? b\n?>\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace("\n", "\r");
    std::vector<std::vector<LineSnapshot>> results;
    for (const QByteArray &bytes : {lf, crlf, cr}) {
        TEasyEditSource s;
        s.SetParser(&P);
        QBuffer b;
        b.setData(bytes);
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        ASSERT_TRUE(s.LoadFromStream(b));
        s.ParseToLine(EasyMaxInt);
        results.push_back(Snapshot(s));
    }
    ASSERT_EQ(results[0].size(), 6u);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[0][0].State, csCode);
    EXPECT_EQ(results[0][2].State, csHeredoc);
    EXPECT_EQ(results[0][4].State, csEmbed); // the heredoc ended, then "<?"
    EXPECT_EQ(results[0][5].State, csCode);
}

// Codes let go come back as every pass made them: tokens from the start
// state the line had (inside a comment, a string, a heredoc), addresses and
// misspelt words; lines longer than a slice keep theirs.
TEST_F(Highlight, CodesLetGoComeBackAsEveryPassMadeThem)
{
    const auto spell = [](TCustomEasyEditSource *, const QString &w, bool &ok) { ok = w != QStringLiteral("teh"); };
    QStringList lines;
    for (int i = 0; i < 12; ++i) {
        lines << QStringLiteral("var a%1 = \"teh http://x.org/%1\"; /* teh start").arg(i)
              << QStringLiteral("  still teh comment www.y.org */ b = <<<EOT")
              << QStringLiteral("teh heredoc line %1 me@example.org").arg(i) << QStringLiteral("EOT;")
              << QString();
    }
    lines << QString(TEasyEditSource::LineParseSlice + 10, u'x');
    const struct
    {
        const char *Name;
        TEasySourceOptions Options;
        bool Parser;
    } cases[] = {
        {"tokens", kPlain, true},
        {"tokens, addresses, spelling", kPlain | srHighlightUrls | srLiveSpell, true},
        {"addresses and spelling without a parser", kPlain | srHighlightUrls | srLiveSpell, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyEditSource kept, lean;
        for (TEasyEditSource *s : {&kept, &lean}) {
            s->OnWordSpell = spell;
            s->SetOptions(c.Options);
            s->SetParser(c.Parser ? &P : nullptr);
            s->SetStrings(lines);
        }
        lean.SetCodesBudget(0, 0);
        kept.ParseToLine(EasyMaxInt);
        lean.ParseToLine(EasyMaxInt);
        const int last = lean.Strings().Count() - 1;
        int dropped = 0;
        for (int i = 0; i < last; ++i)
            dropped += lean.Strings().CodesDropped(i);
        // Every line but the last short one with text and the long line.
        EXPECT_GE(dropped, 40);
        EXPECT_EQ(lean.Strings().Item(last).FText.DataLength(), lean.Strings().Item(last).FText.TextLength());
        // Read backwards, so that no line is made again by reading the one before.
        for (int i = last; i >= 0; --i) {
            ASSERT_EQ(lean.Strings().GetStrData(i), kept.Strings().GetStrData(i)) << "line " << i;
            EXPECT_EQ(lean.Strings().GetState(i), kept.Strings().GetState(i)) << "line " << i;
        }
    }
}
