/*
 * Tests TEasyParser end to end: reading rule definitions (from the .dat files through
 * ReadParserData, or from inline string lists), the errors the reader reports, and how lines are
 * parsed into token runs through the ParseLine helper. Each fixture builds its parser in SetUp,
 * and each test drives it with a LineState and a TSpecialParamRec that carry the state from one
 * line to the next. Later groups cover save and load of states, the JSX lookahead callback and
 * heredoc end rules. Heredoc end rules live in a per-document TEasyParserDocState, so one parser
 * can serve several documents and threads at once.
 */
#include "easyparser.h"
#include "parsertesthelpers.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace {

// Token codes of basic.dat.
enum { tNone, tKeyword, tComment, tText, tNumber, tSymbol, tWord };
// Token codes of states.dat.
enum { kTag = 1, kKeyword, kX, kText, kGreek, kQuestion, kOther };

// Fixture over basic.dat; the assertion in SetUp stops a test when the file's token count differs
// from the seven codes in the first enum, which the expectations rely on.
class BasicParser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        P.SetRules(ReadParserData(QStringLiteral("basic.dat")));
        ASSERT_EQ(P.Tokens().size(), 7);
    }
    // Copies State into a fresh LineState and back out afterwards, so a test can chain lines and
    // check the state each line ends in.
    std::vector<TokenRun> Parse(const QString &Line, int &State)
    {
        LineState st;
        st.State = State;
        TSpecialParamRec rec;
        auto runs = ParseLine(P, Line, st, rec);
        State = st.State;
        return runs;
    }
    TEasyParser P;
};

TEST_F(BasicParser, ReaderTakesHeaderStatesTokensAndBlocks)
{
    EXPECT_EQ(P.Language(), QStringLiteral("Test basic"));
    EXPECT_EQ(P.Copyright(), QStringLiteral("(c) Vellumo tests"));
    EXPECT_EQ(P.WWW(), QStringLiteral("www.example.org"));
    EXPECT_EQ(P.EMail(), QStringLiteral("someone@example.org"));
    // Two states, listed in order: index 0 is sText (case-insensitive) and index 1 is sComment
    // (case-sensitive).
    EXPECT_EQ(P.States(), QStringList({QStringLiteral("sText"), QStringLiteral("sComment")}));
    EXPECT_FALSE(P.StateCaseSensitive(0));
    EXPECT_TRUE(P.StateCaseSensitive(1));
    EXPECT_TRUE(P.CaseSensitive());
    EXPECT_EQ(P.Tokens().at(2), QStringLiteral("tComment"));
    EXPECT_EQ(P.Descriptions().at(2), QStringLiteral("tComment=Comment"));
    // A description has the form "name=text", with nothing after "=" when the token line gave no
    // text.
    EXPECT_EQ(P.Descriptions().at(3), QStringLiteral("tText="));
    // Name lookup ignores case ("TCOMMENT" finds index 2); an unknown name gives -1.
    EXPECT_EQ(P.GetStyleByName(QStringLiteral("TCOMMENT")), 2);
    EXPECT_EQ(P.GetStyleByName(QStringLiteral("tMissing")), -1);
    EXPECT_TRUE(P.RuleErrors().empty());
    ASSERT_NE(P.ParserState(0), nullptr);
    EXPECT_EQ(P.ParserState(0)->Blocks(), QStringList{QStringLiteral("numbers and words")});

    std::vector<std::pair<QString, TEasyRule>> words;
    // GetResWords fills the vector and returns its size; entry 2 is the two-word literal "end if",
    // which maps to tComment rather than tKeyword.
    EXPECT_EQ(P.ParserState(0)->GetResWords(words), 3);
    EXPECT_EQ(words[0].first, QStringLiteral("begin"));
    EXPECT_EQ(words[2].first, QStringLiteral("end if"));
    EXPECT_EQ(words[2].second.Token, tComment);
    std::vector<std::pair<QString, const TEasyParserRegExpr *>> exprs;
    // GetExpressions works the same way for patterns; the last one filed here is the end-of-line
    // pattern "$".
    EXPECT_EQ(P.ParserState(0)->GetExpressions(exprs), 5);
    EXPECT_EQ(exprs.back().first, QStringLiteral("$"));
}

TEST_F(BasicParser, RunsOfOneLine)
{
    // Each case starts in state 0 and must leave the parser in state 0, so none of these lines may
    // open a comment.
    const struct
    {
        const char *Line;
        std::vector<TokenRun> Runs;
    } cases[] = {
        // a literal covers the whole word run only; case-insensitive state
        {"Begin ", {{tKeyword, 5}, {tText, 1}}},
        // no keyword inside a longer word; the later pattern is tried first
        {"beginning ", {{tSymbol, 1}, {tWord, 8}, {tText, 1}}},
        // multi-word literal wins over its first word
        {"end if x", {{tComment, 6}, {tNone, 1}, {tText, 1}}},
        {"end x", {{tKeyword, 3}, {tNone, 1}, {tText, 1}}},
        {"endif ", {{tWord, 5}, {tText, 1}}},
        // no rule: one character, or a word with its blanks, token 0
        {"@@ ", {{tNone, 1}, {tNone, 1}, {tText, 1}}},
        {"_foo  x", {{tNone, 6}, {tText, 1}}},
        {"123 ", {{tNumber, 3}, {tText, 1}}},
        // an empty line gets one run: the end-of-line rule's token
        {"", {{tText, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        int state = 0;
        EXPECT_EQ(Parse(QString::fromUtf8(c.Line), state), c.Runs);
        EXPECT_EQ(state, 0);
    }
}

TEST_F(BasicParser, StateCarriesAcrossLines)
{
    int state = 0;
    EXPECT_EQ(Parse(QStringLiteral("1 /*ab"), state),
              (std::vector<TokenRun>{{tNumber, 1}, {tNone, 1}, {tComment, 2}, {tComment, 1}, {tComment, 1}}));
    EXPECT_EQ(state, 1);
    Parse(QStringLiteral("still"), state);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(Parse(QStringLiteral("*/ 2"), state), (std::vector<TokenRun>{{tComment, 2}, {tNone, 1}, {tText, 1}}));
    EXPECT_EQ(state, 0);
}

TEST_F(BasicParser, UnknownStateEatsTheLine)
{
    // 42 is not a defined state, so ParseString returns -1, and pos moves from 2 to 4, past the
    // last of the three characters.
    int state = 42, pos = 2, save = 0;
    TEasySpecialDirective special = 0;
    TSpecialParamRec rec;
    EXPECT_EQ(P.ParseString(state, QStringLiteral("abc"), pos, save, special, rec), -1);
    EXPECT_EQ(pos, 4);
}

TEST_F(BasicParser, AssignResWordsReplacesTheWordsAndNotifies)
{
    int notified = 0;
    QObject owner;
    // The callback counts notifications; AssignResWords must raise exactly one for the whole
    // replacement.
    P.AddNotifier(&owner, [&](QObject *, int) { ++notified; });
    // Three words go in, but the empty one is dropped, so two are stored. The old "begin" is gone
    // and now parses like "beginning" does.
    P.GetParserState(0)->AssignResWords({QStringLiteral("alpha"), QString(), QStringLiteral("beta gamma")}, 0,
                                        tKeyword);
    EXPECT_EQ(notified, 1);
    std::vector<std::pair<QString, TEasyRule>> words;
    EXPECT_EQ(P.ParserState(0)->GetResWords(words), 2);
    int state = 0;
    EXPECT_EQ(Parse(QStringLiteral("begin "), state), (std::vector<TokenRun>{{tSymbol, 1}, {tWord, 4}, {tText, 1}}));
    // "ALPHA" still matches "alpha" because state 0 is case-insensitive.
    EXPECT_EQ(Parse(QStringLiteral("ALPHA "), state), (std::vector<TokenRun>{{tKeyword, 5}, {tText, 1}}));
    EXPECT_EQ(Parse(QStringLiteral("beta gamma "), state), (std::vector<TokenRun>{{tKeyword, 10}, {tText, 1}}));
}

TEST(EasyParserReader, RefusesBadLinesWithTheirNumbers)
{
    TEasyParser p;
    p.SetRules({
        QStringLiteral("State = sText"),
        QStringLiteral("Token = tnone"),
        QStringLiteral("Token = tKw"),
        QStringLiteral("sText '' sText tKw"),
        QStringLiteral("sText 'ok' sText tKw"),
        QStringLiteral("sText 'x' sNowhere tKw"),
        QStringLiteral("sText [abc sText tKw"),
        QStringLiteral("sText 'late' sText tKw"),
    });
    ASSERT_EQ(p.RuleErrors().size(), 2u);
    EXPECT_EQ(p.RuleErrors()[0].Line, 4);
    EXPECT_TRUE(p.RuleErrors()[0].Message.contains(QStringLiteral("Empty literal")));
    EXPECT_TRUE(p.RuleErrors()[0].Message.contains(QStringLiteral("line 4")));
    EXPECT_EQ(p.RuleErrors()[1].Line, 7);
    // The position, 5, is one past the end of the four-character pattern "[abc"; the message has
    // the same form TEasyRegExpr uses.
    EXPECT_EQ(p.RuleErrors()[1].Message, QStringLiteral("[abc is invalid mask at (5)"));

    // What came before the bad pattern stays; the reading ended there.
    LineState st;
    TSpecialParamRec rec;
    EXPECT_EQ(ParseLine(p, QStringLiteral("ok"), st, rec), (std::vector<TokenRun>{{1, 2}}));
    EXPECT_EQ(ParseLine(p, QStringLiteral("late"), st, rec), (std::vector<TokenRun>{{0, 4}}));
    EXPECT_EQ(ParseLine(p, QStringLiteral("x"), st, rec), (std::vector<TokenRun>{{0, 1}})); // undefined next state
}

TEST(EasyParserReader, StateAndTokenLineForms)
{
    TEasyParser p;
    // The forms accepted: blanks around the line and around "=", a lowercase keyword with no
    // blanks, a trailing ", casesensitive" flag, an unknown flag ("other") that leaves the state
    // case-insensitive, a token with a {description}, and a Delimiters line.
    p.SetRules({
        QStringLiteral("  State = sText  "),
        QStringLiteral("state=sMyCaseSensitiveName"),
        QStringLiteral("State = sThird, casesensitive"),
        QStringLiteral("State = sFourth, other"),
        QStringLiteral("Token = tComment {Comment}"),
        QStringLiteral("Token = tPlain"),
        QStringLiteral("Delimiters = ;,."),
    });
    EXPECT_EQ(p.States().size(), 4);
    EXPECT_FALSE(p.StateCaseSensitive(0));
    // sMyCaseSensitiveName has no flag, yet it counts as case-sensitive because the word sits
    // inside its name.
    EXPECT_TRUE(p.StateCaseSensitive(1)); // the word anywhere in the line
    EXPECT_TRUE(p.StateCaseSensitive(2));
    EXPECT_FALSE(p.StateCaseSensitive(3));
    EXPECT_EQ(p.Tokens(), QStringList({QStringLiteral("tComment"), QStringLiteral("tPlain")}));
    EXPECT_EQ(p.Descriptions().at(0), QStringLiteral("tComment=Comment"));
    EXPECT_EQ(p.Delimiters(), QStringLiteral(";,."));
    // every defined state exists, rules or not
    EXPECT_EQ(p.ParserStateCount(), 4);
}

TEST(EasyParserReader, PatternsAreFiledByTheirFirstCharacter)
{
    // "x*y" is filed under x only, so a line starting with y never tries it;
    // after "^" the first character is optional and every bucket holds it.
    const struct
    {
        const char *Pattern;
        const char *Line;
        std::vector<TokenRun> Runs;
    } cases[] = {
        {"x*y", "xy", {{1, 2}}},
        {"x*y", "y", {{0, 1}}},
        {"^x*y", "y", {{1, 1}}},
        {"[^a]", "\xe9", {{1, 1}}},
        {"!a", "b", {{1, 1}}},
        {"a!b", "ab", {{0, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Pattern) + " on " + c.Line);
        // A fresh parser per case, holding one pattern rule on state 0 with token 1 (tA), so token
        // 0 in the expected runs means the rule did not apply.
        TEasyParser p;
        p.SetRules({QStringLiteral("State = sText"), QStringLiteral("Token = tnone"), QStringLiteral("Token = tA"),
                    QStringLiteral("sText %1 sText tA").arg(QString::fromLatin1(c.Pattern))});
        ASSERT_TRUE(p.RuleErrors().empty());
        LineState st;
        TSpecialParamRec rec;
        EXPECT_EQ(ParseLine(p, QString::fromLatin1(c.Line), st, rec), c.Runs);
    }
}

// Random lines never crash the reader, and the parser it builds always
// moves on through random text.
TEST(EasyParserReader, SurvivesRandomDefinitions)
{
    // A fixed seed keeps every round reproducible, so a failure can be replayed.
    std::mt19937 rng(20261212);
    // The alphabet mixes pattern syntax, digits, the definition keywords' letters, a Greek letter
    // and a tab, so junk lines hit both the line reader and the pattern compiler.
    const QString alphabet = QStringLiteral("sStTxokenState=, '$^.[]{}!?*+|\\#0123456789-aλ/@\t;<>");
    // Directive words appended after a rule; the empty entry leaves the rule plain.
    const char *const dirs[] = {"", "SaveState", "LoadState", "Heredoc", "Lookahead:Jsx", "Lookahead:JsxEnded"};
    // Gives a value in 0..n-1; junk(maxLen) builds a string whose length is also random, from 0 to
    // maxLen.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto junk = [&](int maxLen) {
        QString s;
        const int n = pick(maxLen + 1);
        for (int i = 0; i < n; ++i)
            s.append(alphabet[pick(int(alphabet.size()))]);
        return s;
    };
    int errors = 0;
    for (int round = 0; round < 20; ++round) {
        QStringList lines;
        for (int i = 0; i < 4; ++i) {
            // States s0..s3 and tokens t0..t3 are always defined, so random rules can name valid
            // targets.
            lines << QStringLiteral("State = s%1").arg(i) << QStringLiteral("Token = t%1").arg(i);
        }
        for (int i = 0; i < 200; ++i) {
            switch (pick(4)) {
            case 0:
                lines << junk(30);
                break;
            case 1:
                // Literal rules: the pick(5) index can name s4 or t4, which are never defined, to
                // reach the undefined-name paths.
                lines << QStringLiteral("s%1 '%2' s%3 t%4 %5")
                             .arg(pick(5))
                             .arg(junk(4))
                             .arg(pick(5))
                             .arg(pick(5))
                             .arg(QString::fromLatin1(dirs[pick(6)]));
                break;
            default:
                // Pattern rules: blanks are removed so the pattern stays one field of the rule
                // line.
                lines << QStringLiteral("s%1 %2 s%3 t%4 %5")
                             .arg(pick(4))
                             .arg(junk(8).remove(u' '))
                             .arg(pick(4))
                             .arg(pick(4))
                             .arg(QString::fromLatin1(dirs[pick(6)]));
                break;
            }
        }
        TEasyParser p;
        // The lookahead answers with a random value among the first four TJsxTagKind values, so
        // the Jsx directives take every branch.
        p.SetJsxLookaheadFunction(MakeJsxLookaheadFunction([&](QStringView, qsizetype) {
            return TJsxTagKind(pick(4));
        }));
        p.SetRules(lines);
        errors += int(p.RuleErrors().size());
        TEasyParserDocState doc;
        TSpecialParamRec rec;
        // Heredoc directives need a document state to store their end rules in.
        rec.Document = &doc;
        LineState st;
        for (int i = 0; i < 100; ++i) {
            // A random rule can leave a state outside the parser's range; resetting keeps the next
            // line starting from a defined state.
            if (st.State < 0 || st.State >= p.ParserStateCount())
                st = LineState();
            const auto runs = ParseLine(p, junk(40), st, rec, i % 7);
            // The assertion message treats a final run with token -99 as parsing that did not move
            // on.
            ASSERT_NE(runs.back().Token, -99) << "parsing stuck in round " << round;
        }
    }
    EXPECT_GT(errors, 0); // the random lines did reach the error paths
}

// ---------------------------------------------------------------------------

class StatesParser : public ::testing::Test
{
protected:
    // Fixture over states.dat, which must read without any rule error.
    void SetUp() override
    {
        P.SetRules(ReadParserData(QStringLiteral("states.dat")));
        ASSERT_TRUE(P.RuleErrors().empty());
    }
    // Unlike BasicParser::Parse, each call starts from a fresh LineState, so lines are
    // independent.
    std::vector<TokenRun> Parse(const QString &Line)
    {
        LineState st;
        TSpecialParamRec rec;
        return ParseLine(P, Line, st, rec);
    }
    TEasyParser P;
};

TEST_F(StatesParser, CharactersAboveLatin1FindTheirOwnRules)
{
    const struct
    {
        const char16_t *Line;
        std::vector<TokenRun> Runs;
    } cases[] = {
        {u"λλ ", {{kGreek, 2}, {kText, 1}}},
        {u"ΛΛ ", {{kGreek, 2}, {kText, 1}}}, // case-insensitive state
        {u"λπ ", {{kGreek, 1}, {kOther, 1}, {kText, 1}}},
        {u"π ", {{kOther, 1}, {kText, 1}}},  // not the rule filed under '?'
        {u"\u20ac ", {{kOther, 1}, {kText, 1}}},
        {u"? ", {{kQuestion, 1}, {kText, 1}}},
    };
    for (const auto &c : cases) {
        const QString line = QString::fromUtf16(c.Line);
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(Parse(line), c.Runs);
    }
}

TEST_F(StatesParser, LineEndMatchBelongsToOneMatch)
{
    // "x{a$}|" reaches the line end through "$" on "xa" only; the end-of-line
    // rule must still apply to a later "x" that ended the line without it.
    EXPECT_EQ(Parse(QStringLiteral("xa")), (std::vector<TokenRun>{{kX, 2}}));
    EXPECT_EQ(Parse(QStringLiteral("x")), (std::vector<TokenRun>{{kText, 1}}));
    EXPECT_EQ(Parse(QStringLiteral("xa")), (std::vector<TokenRun>{{kX, 2}}));

    int state = 0, pos = 1, save = 0;
    TEasySpecialDirective special = 0;
    TSpecialParamRec rec;
    // Starting at pos 1 on "xa" takes the "$" branch, so the call itself reports sdLineEndMatched.
    P.ParseString(state, QStringLiteral("xa"), pos, save, special, rec);
    EXPECT_TRUE(special & sdLineEndMatched);
    // The flag belongs to the result only: no expression stored in the shared state may keep it in
    // its rule.
    for (const auto &e : P.ParserState(0)->Expressions())
        EXPECT_FALSE(e->Rule.Special & sdLineEndMatched);
}

TEST_F(StatesParser, SaveAndLoadState)
{
    struct Step
    {
        const char *Text;
        int State, SaveState;   // given
        int NewState, NewSave;  // expected
        TEasySpecialDirective Special;
    };
    // Each step starts with the given State and SaveState; for example, "php" from state 0 with
    // save 7 enters state 1 and sets save to 1.
    const Step steps[] = {
        {"<?", 0, 7, 1, 0, sdSaveState},   // a pattern saves the state it leaves
        {"?>", 1, 0, 0, 0, sdLoadState},   // and loads the saved one
        {"php", 0, 7, 1, 1, 0},            // a literal saves the state it enters
        {"back", 1, 0, 0, 0, 0},           // a literal loads without telling the caller
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.Text);
        int state = s.State, pos = 1, save = s.SaveState;
        // Starting from 0xFF means every bit except the line-end flag must be written by
        // ParseString, or the exact comparison fails.
        TEasySpecialDirective special = 0xFF;
        TSpecialParamRec rec;
        P.ParseString(state, QString::fromLatin1(s.Text), pos, save, special, rec);
        EXPECT_EQ(state, s.NewState);
        EXPECT_EQ(save, s.NewSave);
        EXPECT_EQ(special & ~sdLineEndMatched, s.Special);
    }
}

TEST_F(StatesParser, JsxRulesAskTheLookahead)
{
    auto runFrom = [&](const QString &line, TSpecialParamRec &rec) {
        LineState st;
        auto runs = ParseLine(P, line, st, rec);
        return std::make_pair(runs, st.State);
    };
    // Without a callback, or with one that finds no tag, the rules never apply.
    for (int withDefault = 0; withDefault < 2; ++withDefault) {
        // In the first pass no callback is set; in the second the default
        // MakeJsxLookaheadFunction() is used. Both must leave "<" as a token-0 run.
        if (withDefault)
            P.SetJsxLookaheadFunction(MakeJsxLookaheadFunction());
        TSpecialParamRec rec;
        EXPECT_EQ(runFrom(QStringLiteral("<br"), rec).first.front(), (TokenRun{0, 1}));
    }
    // A self-closing tag: the opening saves the state, "/" loads it again.
    P.SetJsxLookaheadFunction(MakeJsxLookaheadFunction([](QStringView line, qsizetype i) {
        return line.mid(i).startsWith(u"<br") ? TJsxTagKind::SelfClosing : TJsxTagKind::Opening;
    }));
    {
        TSpecialParamRec rec;
        const auto [runs, state] = runFrom(QStringLiteral("<br/"), rec);
        EXPECT_EQ(runs, (std::vector<TokenRun>{{kTag, 1}, {0, 2}, {kText, 1}})); // last run: end-of-line rule
        EXPECT_EQ(state, 0);
        // A self-closing tag is popped again at "/", leaving no open tag recorded.
        EXPECT_TRUE(rec.JsxIsOpeningTag.empty());
    }
    {
        TSpecialParamRec rec;
        const auto [runs, state] = runFrom(QStringLiteral("<a/"), rec);
        EXPECT_EQ(runs, (std::vector<TokenRun>{{kTag, 1}, {0, 1}, {0, 1}})); // "/" of an open tag: not the end
        // "<a" opens a tag that is not self-closing, so "/" does not end it and the line ends in
        // state 2.
        EXPECT_EQ(state, 2);
    }
}

TEST(JsxLookahead, RecordsAndPopsTags)
{
    const struct
    {
        TJsxTagKind Found;
        bool Result, Opening, Closing;
    } cases[] = {
        {TJsxTagKind::None, false, false, false},
        {TJsxTagKind::Opening, true, true, false},
        {TJsxTagKind::SelfClosing, true, true, true},
        {TJsxTagKind::Closing, true, false, true},
    };
    for (const auto &c : cases) {
        // Each case gets a fresh function and record; the callback just returns the tag kind under
        // test.
        auto f = MakeJsxLookaheadFunction([&](QStringView, qsizetype) { return c.Found; });
        TSpecialParamRec rec;
        bool opening = false, closing = false;
        const QString line = QStringLiteral("<a>");
        // A found tag makes the function return true and push one entry onto each stack; None
        // returns false and pushes nothing.
        EXPECT_EQ(f(sdLookaheadJsx, rec, line, 0, opening, closing), c.Result);
        if (!c.Result) {
            EXPECT_TRUE(rec.JsxIsOpeningTag.empty());
            continue;
        }
        EXPECT_EQ(rec.JsxIsOpeningTag, TEasyStateStack{c.Opening});
        EXPECT_EQ(rec.JsxIsClosingTag, TEasyStateStack{c.Closing});
        // The end pops the last tag and answers whether it was closing.
        EXPECT_EQ(f(sdLookaheadJsxEnded, rec, line, 2, opening, closing), c.Closing);
        EXPECT_TRUE(rec.JsxIsOpeningTag.empty());
        // On an empty stack the end directive returns false, and directive 0 is not a lookahead at
        // all, so it returns false too.
        EXPECT_FALSE(f(sdLookaheadJsxEnded, rec, line, 2, opening, closing)); // nothing left
        EXPECT_FALSE(f(0, rec, line, 0, opening, closing));
    }
}

// ---------------------------------------------------------------------------

// Token codes and states of heredoc.dat.
enum { hHeredoc = 1 };

// One document's text plus its own heredoc state. It counts OnChanged calls and keeps each line's
// runs and end state from the last ParseAll.
struct Document
{
    QStringList Lines;
    TEasyParserDocState State;
    int Changes = 0;
    std::vector<int> EndStates;
    std::vector<std::vector<TokenRun>> Runs;
    explicit Document(QStringList L) : Lines(std::move(L))
    {
        // The lambda captures this, so a copy of a Document would still count into the original;
        // each one here is built in place.
        State.OnChanged = [this] { ++Changes; };
    }
    // Parses every line from state 0, passing the line index and pointing rec.Document at this
    // document's state, so end rules are filed per document.
    void ParseAll(const TEasyParser &P)
    {
        EndStates.clear();
        Runs.clear();
        LineState st;
        TSpecialParamRec rec;
        rec.Document = &State;
        for (int i = 0; i < Lines.size(); ++i) {
            Runs.push_back(ParseLine(P, Lines[i], st, rec, i));
            EndStates.push_back(st.State);
        }
    }
};

class HeredocParser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixture over heredoc.dat, which must read without any rule error.
        P.SetRules(ReadParserData(QStringLiteral("heredoc.dat")));
        ASSERT_TRUE(P.RuleErrors().empty());
    }
    TEasyParser P;
};

TEST_F(HeredocParser, TwoDocumentsKeepTheirOwnEndWords)
{
    // Both documents share the parser. In b, "EOT" is just text because only END, b's own word,
    // ends its heredoc.
    Document a({QStringLiteral("<<<EOT"), QStringLiteral("x"), QStringLiteral("EOT"), QStringLiteral("y")});
    Document b({QStringLiteral("<<<END"), QStringLiteral("EOT"), QStringLiteral("x"), QStringLiteral("END")});
    for (int pass = 0; pass < 3; ++pass) {
        a.ParseAll(P);
        b.ParseAll(P);
        EXPECT_EQ(a.EndStates, (std::vector<int>{1, 1, 0, 0}));
        EXPECT_EQ(b.EndStates, (std::vector<int>{1, 1, 1, 0}));
        // Parsing again adds nothing and asks for no re-highlighting.
        EXPECT_EQ(a.Changes, 1);
        EXPECT_EQ(b.Changes, 1);
        EXPECT_EQ(a.State.DynamicRules().size(), 1u);
        EXPECT_EQ(b.State.DynamicRules().size(), 1u);
    }
    EXPECT_EQ(a.Runs[0], (std::vector<TokenRun>{{hHeredoc, 6}}));
    EXPECT_EQ(a.Runs[2], (std::vector<TokenRun>{{hHeredoc, 3}}));

    // Changing the word on that line replaces the rule.
    a.Lines[0] = QStringLiteral("<<<ZED");
    a.Lines[3] = QStringLiteral("ZED");
    a.ParseAll(P);
    EXPECT_EQ(a.EndStates, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(a.State.DynamicRules().size(), 1u);
    EXPECT_EQ(a.Changes, 2);
    EXPECT_EQ(b.State.DynamicRules().size(), 1u);

    // Reading the rules again drops every document's end rules.
    P.SetRules(P.Rules());
    LineState st;
    st.State = 1;
    TSpecialParamRec rec;
    rec.Document = &a.State;
    ParseLine(P, QStringLiteral("ZED"), st, rec, 3);
    EXPECT_TRUE(a.State.DynamicRules().empty());
    EXPECT_EQ(st.State, 1);
}

TEST_F(HeredocParser, EndWordIsTakenLiterally)
{
    // The "." in "A.B" is matched literally: "AxB" does not end the heredoc, while "  A.B;" does,
    // despite the leading blanks and the trailing ';'.
    Document d({QStringLiteral("<<<A.B"), QStringLiteral("AxB"), QStringLiteral("  A.B;")});
    d.ParseAll(P);
    EXPECT_EQ(d.EndStates, (std::vector<int>{1, 1, 0}));
}

// Only the heredoc in force ends at its word: the word of one closed above
// is plain text inside a later heredoc, also when that one opened on the
// very line that closed the first, and many heredocs keep one rule each.
TEST_F(HeredocParser, OnlyTheOpenHeredocsWordEndsIt)
{
    Document d({QStringLiteral("<<<EOT"), QStringLiteral("x"), QStringLiteral("EOT"), QStringLiteral("<<<EOF"),
                QStringLiteral("EOT"), QStringLiteral("EOF"), QStringLiteral("EOT")});
    d.ParseAll(P);
    EXPECT_EQ(d.EndStates, (std::vector<int>{1, 1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(d.State.DynamicRules().size(), 2u);

    // Words of letters (the opener takes letters, "_" and "."), each heredoc
    // holding the word of the one before it.
    auto word = [](int i) { return QString(QChar(u'A' + i / 26)) + QChar(u'a' + i % 26); };
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("<<<") + word(i) << (i > 0 ? word(i - 1) : QStringLiteral("x")) << word(i);
    Document m(many);
    m.ParseAll(P);
    std::vector<int> want;
    for (int i = 0; i < 300; ++i)
        want.insert(want.end(), {1, 1, 0});
    EXPECT_EQ(m.EndStates, want);
    EXPECT_EQ(m.State.DynamicRules().size(), 300u);
}

TEST_F(HeredocParser, OneParserServesThreadsAtOnce)
{
    auto makeDoc = [](const QString &word) {
        QStringList lines;
        for (int i = 0; i < 400; ++i)
            lines << QStringLiteral("<<<%1%2").arg(word).arg(QChar(u'a' + i % 3)) << QStringLiteral("text %1").arg(i)
                  << QStringLiteral("%1%2").arg(word).arg(QChar(u'a' + i % 3)) << QStringLiteral("after");
        return lines;
    };
    Document refA(makeDoc(QStringLiteral("ALPHA"))), refB(makeDoc(QStringLiteral("BETA")));
    // Reference results come from parsing each document alone, one after the other, before the
    // threaded run.
    refA.ParseAll(P);
    refB.ParseAll(P);
    Document a(makeDoc(QStringLiteral("ALPHA"))), b(makeDoc(QStringLiteral("BETA")));
    // Both threads use the same parser with separate documents; the runs must equal the references
    // exactly.
    std::thread ta([&] { a.ParseAll(P); });
    std::thread tb([&] { b.ParseAll(P); });
    ta.join();
    tb.join();
    EXPECT_EQ(a.Runs, refA.Runs);
    EXPECT_EQ(b.Runs, refB.Runs);
    EXPECT_EQ(a.EndStates[2], 0);
}

} // namespace
