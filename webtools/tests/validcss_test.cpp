/*
 * These tests run ValidateCss on sheets and on markup pages, flatten its per-selector results into
 * one list, and compare the list, written one message per line by Describe as
 * "selector@start+length letter: text", with expected text. Start is a 1-based index into the text
 * that was checked, and the tests rely on this when they take page.mid(Start - 1, Length). The
 * tests cover a table of small sheets, <style> blocks in pages, blank input, an unknown profile,
 * the identifier and comment helpers, large or malformed input under a time limit, and an
 * installed framework sheet when one is present.
 */
#include "validcss.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>


#include <gtest/gtest.h>

namespace {

// The data folder is handed to ValidateCss; the profile named below is looked up there.
const QString CssDataFolder = QStringLiteral(TEST_DATA_DIR "/../../../data");
// The profile's name opens every "does not support property" message.
const QString Profile = QStringLiteral("CSS Actual");

struct TFlatMessage
{
    QString Selector;
    // Start is 1-based, and 0 marks the summary message that has no position.
    int Start;
    int Length;
    TMsgTYPE Type;
    QString Text;
};

// Every message, in document order (the results walked last to first).
QList<TFlatMessage> Validate(const QString &Text, bool Markup, bool *NoCss = nullptr,
                             const QString &ProfileName = Profile)
{
    TCSSVldtnRslts results;
    bool noCss = false;
    // ValidateCss sets noCss when it finds no CSS to check; it is copied out only when the caller
    // passed a pointer.
    ValidateCss(Text, ProfileName, Markup, results, CssDataFolder, noCss);
    if (NoCss)
        *NoCss = noCss;
    QList<TFlatMessage> out;
    for (qsizetype i = results.size() - 1; i >= 0; --i)
        for (const TVldtnMsg &m : results[i].Messages)
            out << TFlatMessage{results[i].Selector, m.Start, m.Length, m.MsgType, m.MsgToShow};
    return out;
}

// The letter is E for error, W for warning and anything else is I; a clean sheet gives "@0+0 I: 0
// errors, 0 warnings" because its summary has no selector, no start and no length.
QString Describe(const QList<TFlatMessage> &Messages)
{
    QStringList lines;
    for (const TFlatMessage &m : Messages)
        lines << QStringLiteral("%1@%2+%3 %4: %5")
                     .arg(m.Selector)
                     .arg(m.Start)
                     .arg(m.Length)
                     .arg(m.Type == msgError ? QStringLiteral("E") : m.Type == msgWarning ? QStringLiteral("W")
                                                                                          : QStringLiteral("I"))
                     .arg(m.Text);
    return lines.join(u'\n');
}

struct TCase
{
    const char *Name;
    const char *Css;
    const char *Expected; // Describe() of the messages, one per line
};

// A whole sheet, expected messages in document order.
const TCase SheetCases[] = {
    {"valid sheet", "a { color: red; margin: 0 auto; }\nb { padding: 1px 2px }",
     "@0+0 I: 0 errors, 0 warnings"},
    {"two semicolons", "a { color: red;; }",
     "a@3+1 E: Parsing error: too many semicolons found"},
    {"closing brace first", "} a { color: red }",
     "@1+1 E: The closing brace can not appear before opening brace"},
    {"nested rule", "a { b { color: red } }",
     "a@3+1 E: The number of open braces does not match the number of close braces"},
    {"nested rule in media", "@media screen { a { color: red } }", "@0+0 I: 0 errors, 0 warnings"},
    {"unclosed block", "a { color: red;",
     "a@3+1 E: The number of open braces does not match the number of close braces"},
    {"two empty rules", "a {}\na {}",
     "a@1+4 W: Empty block for selector \"a\"\n"
     "a@6+1 W: Selector \"a\" redeclared\n"
     "a@6+4 W: Empty block for selector \"a\""},
    {"word without colon", "a { foo }", "a@5+3 W: CSS Actual does not support property \"foo\""},
    {"unknown property", "a { colr: red }", "a@5+4 W: CSS Actual does not support property \"colr\""},
    {"invalid property name", "a { 1x: red }", "a@5+2 E: Invalid property name \"1x\""},
    {"missing property name", "a { color: red; : blue; margin: bad }",
     "a@17+0 E: Parsing error in block \"a\""},
    {"second colon", "a { color: red: blue }", "a@5+10 E: Parsing error in block \"a\""},
    {"property twice", "a { color: red; color: blue; color: green }",
     "a@17+5 W: Property \"color\" is defined in \"a\" more than once"},
    {"media only", "@media only screen { a { color: red } }",
     "@media only screen@1+20 E: The media rule \"@media only screen\" has media types that are not recognized or "
     "they are not specified at all"},
    {"media and feature", "@media screen and (max-width: 600px) { a { color: red } }",
     "@0+0 I: 0 errors, 0 warnings"},
    {"unclosed string", "a { content: \"abc }",
     "a@14+1 E: Missing quatation mark. This is usually caused by failing to add a close quote to the end of a "
     "font-family declaration that contains an open quote"},
    {"empty value", "a { color:   ; }", "a@14+0 W: Value for \"color\" is empty"},
    {"bad value", "a { color: reed }", "a@12+4 E: \"reed\" is not a valid value for \"color\""},
    {"two bad words one message", "a { display: foo bar }",
     "a@14+7 E: \"foo bar\" is not a valid value for \"display\""},
    {"four hex digits", "a { color: #abcd }", "a@12+5 E: \"#abcd\" is not a valid value for \"color\""},
    {"colour range", "a { color: rgb(300, 0, 0) }", "a@16+3 W: Invalid value range for property \"color\""},
    {"hsl range", "a { color: hsl(0, 400%, 50%) }", "a@19+4 W: Invalid value range for property \"color\""},
    {"trailing comma", "a { font-family: serif, }",
     "a@18+7 W: Missing or misspelled generic font family name in \"\""},
    {"lone zero and units", "a { margin: 0 0px .5em }", "@0+0 I: 0 errors, 0 warnings"},
    // "0%" is a percentage: its zero is no length that leaves a stray "%".
    {"zero percent", "a { flex: 1 0 0%; width: 0%; margin: 0% 0 }", "@0+0 I: 0 errors, 0 warnings"},
    {"zero point zero needs a unit", "a { margin: 0.0 }", "a@13+3 E: \"0.0\" is not a valid value for \"margin\""},
    {"inset box shadow", "a { box-shadow: inset 0 0 2px red }", "@0+0 I: 0 errors, 0 warnings"},
    {"counters both quotes", "a { content: counters(x, \".\") } b { content: counters(y, '.') }",
     "@0+0 I: 0 errors, 0 warnings"},
    {"clip rect", "a { clip: rect(0, 10px, 10px, auto) }", "@0+0 I: 0 errors, 0 warnings"},
    {"counter reset words", "a { counter-reset: x 1 y 2.5 }",
     "a@20+10 W: There might be parsing problems within property's \"counter-reset\" values. Only integers can "
     "be specified"},
    {"generic family missing", "a { font-family: Nosuchfontname }",
     "a@18+14 W: Missing or misspelled generic font family name in \"nosuchfontname\""},
    {"important", "a { color: red !important }", "@0+0 I: 0 errors, 0 warnings"},
    {"comment before value", "a { /* c */ color: /* d */ red }", "@0+0 I: 0 errors, 0 warnings"},
    {"charset import", "@charset \"utf-8\";\n@import url(a.css);\na { color: red }", "@0+0 I: 0 errors, 0 warnings"},
    {"bad url", "a { background: url(a\"b) }", "a@17+10 E: Parsing error in block \"a\""},
    // Declarations directly in a top-level "@font-face" or "@page" body are
    // stepped over; the sheet goes on and is checked after it.
    {"font-face declarations", "@font-face { font-family: x; src: url(a.woff); }\na { colr: red }",
     "a@54+4 W: CSS Actual does not support property \"colr\""},
    {"page declarations", "@page { margin: 1cm; }\nb { color: reed }",
     "b@35+4 E: \"reed\" is not a valid value for \"color\""},
    // A "/" in a declaration that is stepped over does not end it.
    {"slash in skipped declaration", "a { --ratio: calc(3 / 4 * 100%); } b { colr: red }",
     "a@5+7 W: CSS Actual does not support property \"--ratio\"\nb@40+4 W: CSS Actual does not support property "
     "\"colr\""},
    {"stray statement", "foo;\na { colr: red }",
     "foo@1+3 E: Parsing error in block \"foo\"\na@10+4 W: CSS Actual does not support property \"colr\""},
};

// Each SheetCases row is run as its own test through this parameterised fixture.
class ValidCssSheet : public ::testing::TestWithParam<TCase>
{
};

TEST_P(ValidCssSheet, ListsTheMessages)
{
    const TCase &c = GetParam();
    EXPECT_EQ(Describe(Validate(QString::fromUtf8(c.Css), false)).toStdString(), std::string(c.Expected)) << c.Name;
}

// gtest accepts only letters, digits and underscores in test names, so every other character
// becomes "_"; "two semicolons" is named two_semicolons.
INSTANTIATE_TEST_SUITE_P(Cases, ValidCssSheet, ::testing::ValuesIn(SheetCases), [](const auto &Info) {
    QString n = QString::fromLatin1(Info.param.Name);
    for (QChar &ch : n)
        if (!ch.isLetterOrNumber())
            ch = u'_';
    return n.toStdString();
});

TEST(ValidCss, NoCssInBlankTextOrPageWithoutStyle)
{
    bool noCss = false;
    EXPECT_TRUE(Validate(QStringLiteral("  \r\n "), false, &noCss).isEmpty());
    EXPECT_TRUE(noCss);
    // A page without <style> produces no messages, not even the summary, and reports noCss.
    EXPECT_TRUE(Validate(QStringLiteral("<html><body>x</body></html>"), true, &noCss).isEmpty());
    EXPECT_TRUE(noCss);
    // Style blocks that hold only whitespace count as no CSS as well.
    EXPECT_TRUE(Validate(QStringLiteral("<style>  </style><style>\n</style>"), true, &noCss).isEmpty());
    EXPECT_TRUE(noCss);
}

TEST(ValidCss, StyleBlocksKeepPositionsInsideCommentAndCdataWrappers)
{
    const QString page = QStringLiteral("<html><head>\n<style><!--\na { colr: red }\n--></style>\n"
                                        "<style>/*<![CDATA[*/ b { color: reed } /*]]>*/</style></head></html>");
    bool noCss = true;
    const QList<TFlatMessage> m = Validate(page, true, &noCss);
    EXPECT_FALSE(noCss);
    ASSERT_EQ(m.size(), 2) << Describe(m).toStdString();
    // The "<!--" wrapper is stepped over without moving positions, so Start still points at "colr"
    // in the whole page.
    EXPECT_EQ(page.mid(m[0].Start - 1, m[0].Length).toStdString(), "colr") << Describe(m).toStdString();
    EXPECT_EQ(m[0].Selector, QStringLiteral("a"));
    EXPECT_EQ(page.mid(m[1].Start - 1, m[1].Length), QStringLiteral("reed"));
    EXPECT_EQ(m[1].Selector, QStringLiteral("b"));
    int line = 0, column = 0;
    CssPositionToLineColumn(page, m[0].Start, line, column);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 5);
}

TEST(ValidCss, FatalErrorOfOneStyleBlockKeepsTheOthers)
{
    const QString page = QStringLiteral("<style>a { colr: red }</style><style>b { color: red;; }</style>");
    const QList<TFlatMessage> m = Validate(page, true);
    ASSERT_EQ(m.size(), 2) << Describe(m).toStdString();
    EXPECT_EQ(m[0].Text, QStringLiteral("CSS Actual does not support property \"colr\""));
    EXPECT_EQ(m[1].Text, QStringLiteral("Parsing error: too many semicolons found"));
    // The too-many-semicolons error points at the block's opening brace; the first block's warning
    // survives the error in the second block.
    EXPECT_EQ(page.mid(m[1].Start - 1, 1), QStringLiteral("{"));
}

TEST(ValidCss, MissingProfileReportsEveryPropertyUnsupported)
{
    const QList<TFlatMessage> m =
        Validate(QStringLiteral("a { color: red }"), false, nullptr, QStringLiteral("No Such Profile"));
    ASSERT_EQ(m.size(), 1);
    // An unknown profile supports no property, and the message names that profile.
    EXPECT_EQ(m[0].Text, QStringLiteral("No Such Profile does not support property \"color\""));
}

TEST(ValidCss, IdentifiersAndComments)
{
    // A true second argument allows a leading hyphen, as in a vendor prefix; with false the same
    // word is rejected.
    EXPECT_TRUE(IsCssIdentifier(QStringLiteral("-webkit-box"), true));
    EXPECT_FALSE(IsCssIdentifier(QStringLiteral("-webkit-box"), false));
    EXPECT_FALSE(IsCssIdentifier(QStringLiteral("-1a"), true));
    EXPECT_FALSE(IsCssIdentifier(QStringLiteral("a b"), true));
    EXPECT_TRUE(IsCssIdentifier(QStringLiteral("_x1"), false));
    EXPECT_EQ(BlankCssComments(QStringLiteral("a/*b*/c\"/*x*/\"")), QStringLiteral("a     c\"/*x*/\""));
}

// Hostile input ends with the right message, in bounded time.
TEST(ValidCss, HostileInput)
{
    // One timer covers every case below, and the total must stay under 60 seconds.
    QElapsedTimer timer;
    timer.start();
    {
        // 100000 unmatched opening braces give one brace-count message.
        const QList<TFlatMessage> m = Validate(QString(100000, u'{'), false);
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(m[0].Text, QStringLiteral("The number of open braces does not match the number of close braces"));
    }
    {
        // A comment left open at the end of the sheet gives exactly one message; its text is not
        // checked.
        const QList<TFlatMessage> m = Validate(QStringLiteral("a { color: red } /* open"), false);
        EXPECT_EQ(m.size(), 1);
    }
    {
        QString sheet;
        for (int i = 0; i < 40000; ++i)
            sheet += QStringLiteral(".c%1{color:red;margin:0 1px}").arg(i);
        // 40000 small valid rules make a sheet of more than a million characters, which still
        // gives only the summary.
        ASSERT_GT(sheet.size(), 1000000);
        const QList<TFlatMessage> m = Validate(sheet, false);
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(m[0].Type, msgInfo);
    }
    {
        QString value;
        for (int i = 0; i < 100000; ++i)
            value += QStringLiteral(" foo");
        const QList<TFlatMessage> m = Validate(QStringLiteral("a { display:") + value + QStringLiteral(" }"), false);
        ASSERT_EQ(m.size(), 1);
        // The message spans the whole value after its leading space: 400000 - 1 = 399999
        // characters, like the 7 of "foo bar" above.
        EXPECT_EQ(m[0].Length, value.size() - 1);
    }
    {
        QString text = QStringLiteral("a { color: red\0; }");
        // Index 14 is the character right after "red"; it is set to NUL here so the value really
        // contains one.
        text[14] = QChar(0);
        // Unpaired surrogates are added after the rule and inside a second value; the test only
        // requires that validation returns.
        text += QChar(0xD800);
        text += QStringLiteral(" b { color: \xD800 }");
        Validate(text, false); // no crash
    }
    {
        QString page;
        for (int i = 0; i < 5000; ++i)
            page += QStringLiteral("<style>a%1 { color: red }</style>\n").arg(i);
        // 5000 valid style blocks in one page still give one summary message.
        const QList<TFlatMessage> m = Validate(page, true);
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(m[0].Type, msgInfo);
    }
    EXPECT_LT(timer.elapsed(), 60000);
}

} // namespace

// A real framework sheet is checked to its end: no fatal error stops it, and
// every message points into the sheet.
TEST(ValidCss, RealFrameworkSheetIsCheckedToTheEnd)
{
    QFile f(QStringLiteral("/usr/share/javascript/bootstrap5/css/bootstrap.css"));
    // The test is skipped, not failed, when the sheet is not installed.
    if (!f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "libjs-bootstrap5 is not installed";
    const QString sheet = QString::fromUtf8(f.readAll());
    TCSSVldtnRslts results;
    bool noCss = true;
    ValidateCss(sheet, Profile, false, results, CssDataFolder, noCss);
    ASSERT_FALSE(noCss);
    // On failure the first result is printed with its first message and the 80 characters around
    // that message's start.
    ASSERT_GT(results.size(), 100) << results[0].Selector.toStdString() << " | " << (results[0].Messages.isEmpty() ? std::string() : results[0].Messages[0].MsgToShow.toStdString() + " @" + std::to_string(results[0].Messages[0].Start) + " " + sheet.mid(results[0].Messages[0].Start - 40, 80).toStdString());
    for (const TCSSVldtnRslt &r : results)
        for (const TVldtnMsg &m : r.Messages) {
            // Neither a brace mismatch nor a parsing error may appear, because either would mean
            // checking stopped early.
            EXPECT_NE(m.MsgToShow, QStringLiteral("The number of open braces does not match the number of close braces"));
            EXPECT_FALSE(m.MsgToShow.startsWith(QLatin1String("Parsing error"))) << m.MsgToShow.toStdString();
            // Each message must lie inside the sheet: its first character is at 1 or later and its
            // last character, at Start + Length - 1, is at or before the sheet's end.
            EXPECT_GE(m.Start, 1);
            EXPECT_LE(m.Start + m.Length - 1, sheet.size());
        }
}
