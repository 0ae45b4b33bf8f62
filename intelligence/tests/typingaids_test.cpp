// Typing aids: key scripts over LF and CR LF documents; each aid that acts
// leaves the expected text and caret and makes one undo step, in the
// document's own line breaks.
#include "completionengine.h"
#include "fakeview.h"
#include "typingaids.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each value picks the TypingAids call a case makes, and for the variants also the setting changed
// just before that call.
enum class Aid { Tag, TagMoveBack, Brace, BraceOneLine, BraceEmptyLine, PairRound, PairDouble, Indent, EnterBraces,
                 EnterTags, EnterBracesTrail };

// One row of the key script: the text before with its caret, the view's settings, the aid to run,
// whether it should act, and the text it should leave.
struct AidCase
{
    const char *Name;
    const char *Before; // "|" caret
    // True for the style-sheet rows; it also sets the view's DocType to 3 rather than 1.
    bool Css;
    int Kind; // code kind
    Aid Action;
    bool Xhtml;
    // Whether the aid returns true; it also sets the expected undo step count, one or none.
    bool Acts;
    // The expected text with the caret as "|", written with LF breaks.
    const char *After;
};

// The rows use kind 1 for markup tags, 3 for rule braces and 4 for script code; each row that
// should not act expects its text unchanged.
const AidCase AidCases[] = {
    {"end tag after >", "<body>\n<div class=\"a\"|", false, 1, Aid::Tag, false, true,
     "<body>\n<div class=\"a\">|</div>"},
    {"end tag, caret not kept", "<p|", false, 1, Aid::TagMoveBack, false, true, "<p|></p>"},
    {"void element in HTML", "<br|", false, 1, Aid::Tag, false, false, "<br|"},
    {"void element in XHTML", "<br|", false, 1, Aid::Tag, true, true, "<br />|"},
    {"void element after / in XHTML", "<br/|", false, 1, Aid::Tag, true, false, "<br/|"},
    {"inside a quoted value", "<a title=\"x|\"", false, 1, Aid::Tag, false, false, "<a title=\"x|\""},
    {"unknown element", "<foo|", false, 1, Aid::Tag, false, false, "<foo|"},
    {"JSX: end tag after an opening tag", "const v = (<div className=\"a\"|", false, 4, Aid::Tag, false, true,
     "const v = (<div className=\"a\">|</div>"},
    {"JSX: braced attribute value", "  return <ul key={id}|", false, 4, Aid::Tag, false, true,
     "  return <ul key={id}>|</ul>"},
    {"JSX: caret not kept", "x = <p|", false, 4, Aid::TagMoveBack, false, true, "x = <p|></p>"},
    {"JSX: a tag that closes itself", "x = <div /|", false, 4, Aid::Tag, false, false, "x = <div /|"},
    {"JSX: a comparison", "if (a < b|", false, 4, Aid::Tag, false, false, "if (a < b|"},
    {"JSX: a script tag is none", "x = <script|", false, 4, Aid::Tag, false, false, "x = <script|"},
    {"JSX: an unknown element", "x = <MyList|", false, 4, Aid::Tag, false, false, "x = <MyList|"},
    {"brace, several lines", "a |", true, 3, Aid::Brace, false, true, "a {\n  |\n}"},
    {"brace, indented rule", "  a |", true, 3, Aid::Brace, false, true, "  a {\n    |\n  }"},
    {"brace, one line", "a |", true, 3, Aid::BraceOneLine, false, true, "a { | }"},
    {"brace, empty line", "a |", true, 3, Aid::BraceEmptyLine, false, true, "a {\n  |\n}\n"},
    {"brace, empty line already there", "a |\nb{}", true, 3, Aid::BraceEmptyLine, false, true, "a {\n  |\n}\nb{}"},
    {"brace in a comment", "/* a | */", true, 3, Aid::Brace, false, false, "/* a | */"},
    {"round pair", "f|", true, 4, Aid::PairRound, false, true, "f(|)"},
    {"double quote pair", "x = |", true, 4, Aid::PairDouble, false, true, "x = \"|\""},
    {"end tag line indent", "<div>\n  <p>x</p>\n    </|", false, 1, Aid::Indent, false, true,
     "<div>\n  <p>x</p>\n</|"},
    {"end tag line after text", "<div>\n  x </|", false, 1, Aid::Indent, false, false, "<div>\n  x </|"},
    {"enter between braces", "  a {|}", true, 3, Aid::EnterBraces, false, true, "  a {\n    |\n  }"},
    {"enter between braces, trail spaces", "  a {|}", true, 3, Aid::EnterBracesTrail, false, true,
     "  a {\n    |\n  }"},
    {"enter after blank after brace", "a { |", true, 3, Aid::EnterBraces, false, true, "a { \n  |"},
    {"enter without brace", "a |", true, 3, Aid::EnterBraces, false, false, "a |"},
    {"enter between tags", "  <div>|</div>", false, 1, Aid::EnterTags, false, true, "  <div>\n    |\n  </div>"},
    {"enter after an opening tag", "<ul>|", false, 1, Aid::EnterTags, false, true, "<ul>\n  |"},
    {"enter after a void element", "<img src=\"a.png\">|", false, 1, Aid::EnterTags, false, false,
     "<img src=\"a.png\">|"},
};

// The parameter is a row together with whether the document uses CR LF breaks.
class TypingAid : public ::testing::TestWithParam<std::tuple<AidCase, bool>> {};

TEST_P(TypingAid, KeyScript)
{
    const auto &[c, crlf] = GetParam();
    SCOPED_TRACE(c.Name);
    // The row's Css flag and the break style go to the view along with the text.
    FakeView view(QString::fromUtf8(c.Before), c.Css, crlf);
    view.Kind = c.Kind;
    view.DocType = c.Css ? 3 : 1;
    view.Xhtml = c.Xhtml;
    // The aids edit the view and leave their follow-up requests on the engine, so both are checked
    // below.
    CompletionEngine engine(view);
    TypingAids aids(view, engine);
    bool acted = false;
    switch (c.Action) {
    case Aid::Tag:
        acted = aids.AutoInsertClosingTag(true);
        break;
    case Aid::TagMoveBack:
        acted = aids.AutoInsertClosingTag(false);
        break;
    case Aid::Brace:
        acted = aids.AutoInsertClosingBrace();
        break;
    case Aid::BraceOneLine:
        // RuleFormat 0 keeps the rule on one line: "{", then "  }" with the caret after "{ ".
        aids.Settings.RuleFormat = 0;
        acted = aids.AutoInsertClosingBrace();
        break;
    case Aid::BraceEmptyLine:
        aids.Settings.InsertEmptyLine = true;
        acted = aids.AutoInsertClosingBrace();
        break;
    case Aid::PairRound:
        acted = aids.AutoInsertClosingPair(PairParenthesis);
        // A round bracket asks the engine for a hint once it is paired.
        EXPECT_EQ(engine.ActionAfterAC, TACAction::acaHint);
        break;
    case Aid::PairDouble:
        acted = aids.AutoInsertClosingPair(PairDoubleQuote);
        break;
    case Aid::Indent:
        acted = aids.AlignClosingTagIndent();
        break;
    case Aid::EnterBraces:
        acted = aids.SplitBracesOnEnter();
        break;
    case Aid::EnterBracesTrail:
        aids.Settings.LeaveTrailSpaces = true;
        acted = aids.SplitBracesOnEnter();
        break;
    case Aid::EnterTags:
        acted = aids.SplitTagPairOnEnter();
        break;
    }
    EXPECT_EQ(acted, c.Acts);
    // The property list follows a rule's braces.
    if (acted && (c.Action == Aid::Brace || c.Action == Aid::BraceOneLine || c.Action == Aid::BraceEmptyLine))
        EXPECT_EQ(engine.ActionAfterAC, TACAction::acaDisplayAC);
    QString want = QString::fromUtf8(c.After);
    // The expected text is written with LF; for a CR LF document every break becomes CR LF, so the
    // aids must insert the document's own break.
    if (crlf)
        want.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    EXPECT_EQ(view.Shown(), want);
    // An aid that acts makes exactly one undo step, and FOpenSteps at zero means every step that
    // was begun was also ended.
    EXPECT_EQ(view.UndoSteps, c.Acts ? 1 : 0);
    EXPECT_EQ(view.FOpenSteps, 0);
}

// Each row runs twice, once with LF and once with CR LF breaks.
INSTANTIATE_TEST_SUITE_P(Cases, TypingAid, ::testing::Combine(::testing::ValuesIn(AidCases), ::testing::Bool()));

TEST(TypingAids, QuotePairOnceThenTypeOver)
{
    FakeView view(QStringLiteral("x = |"), true);
    view.Kind = 4;
    CompletionEngine engine(view);
    TypingAids aids(view, engine);
    // The first single quote is paired, and ACType0 records it.
    ASSERT_TRUE(aids.AutoInsertClosingPair(PairSingleQuote));
    EXPECT_EQ(engine.ACType0, PairSingleQuote);
    // A second quote before the state is reset gets no pair.
    EXPECT_FALSE(aids.AutoInsertClosingPair(PairSingleQuote));
    // Typing the closing quote moves over it.
    ASSERT_TRUE(aids.TypeOverClosingChar(u'\''));
    EXPECT_EQ(view.Shown(), QStringLiteral("x = ''|"));
    // Typing over the quote clears ACType0 to -1, so a later quote would be paired again.
    EXPECT_EQ(engine.ACType0, -1);
    // Nothing to type over: the caret is at the end of the text, not before a ')'.
    EXPECT_FALSE(aids.TypeOverClosingChar(u')'));
    aids.Settings.SingleQuote = false;
    // The caret goes back before the closing quote; with SingleQuote off the quote key is not
    // typed over even there.
    view.SetCaret(6);
    EXPECT_FALSE(aids.TypeOverClosingChar(u'\''));
    EXPECT_EQ(aids.AutoInsertClosingPair(42), false);
}

TEST(TypingAids, SelectionGetsNoPair)
{
    FakeView view(QStringLiteral("x = [abc]"), true);
    view.Kind = 4;
    CompletionEngine engine(view);
    TypingAids aids(view, engine);
    // A selection blocks the pair before the token style is asked.
    EXPECT_FALSE(aids.AutoInsertClosingPair(PairParenthesis));
}

} // namespace
