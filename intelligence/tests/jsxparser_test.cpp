// The JSX tag scanner: element extents and the order of their markers, the
// places where "<" is no element, the bounds on hostile input, and a sample
// highlighted by the JavaScript syntax definition through the program's
// checker (intelligence/tests/data/jsx/sample.jsx.expected, rewritten with
// VELLUMO_REGEN_GOLDEN=1, scripts/regen-golden-js; checked by hand: "a < b"
// and "n < limit" stay code, the element lines are markup).
#include "jsxparser.h"

#include "services.h"

#include "../../editor/tests/syntaxrun.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Scans S from the 1-based position From and returns the text of every marker, joined by "|" in
// the order the markers come; no markers gives an empty string.
QString Listed(const QString &S, int From = 1)
{
    TJsxTagMarkers m;
    int pos = From;
    EXPECT_TRUE(TJsxParser::ListJsxTags(S, pos, m));
    QStringList out;
    for (const TJsxTagMarker &t : m)
        out << S.mid(From - 1 + t.Start - 1, t.Length);
    return out.join(u'|');
}

// One scanner case; Why is streamed as the failure message so a broken row names itself.
struct ListCase
{
    const char *Code;
    const char *Expected; // element texts in marker order, joined by "|"
    const char *Why;
};

TEST(JsxScanner, ListsElementsAsCodeScansThem)
{
    // Children come before their parents, as the post-order row shows. A "/" after "=", "return"
    // or "typeof" opens a regex, while after a name it is division, so "a /<p>x</p>/ 2" still
    // holds an element.
    const ListCase cases[] = {
        {"x = <div>a</span>;", "<div>a</span>", "closing name is not compared"},
        {"x = <script>a</script>; y = <Script/>", "", "script never starts an element"},
        {"if (a < b) c = d > e;", "", "comparison with a space"},
        {"x = <a.b></a.b>; y = <></>;", "", "dotted name and fragment"},
        {"r = /<p>x<\\/p>/; q = a /<p>x</p>/ 2", "<p>x</p>", "regex after = records nothing; division after a name"},
        {"s = '<b/>'; t = \"<i/>\"; u = `<u/>`; // <v/>\n/* <w/> */", "", "strings, template, comments"},
        {"return /'/.test(s) ? <b/> : 0", "<b/>", "regex after return opens no string"},
        {"f(typeof /x/, <i/>)", "<i/>", "regex after typeof"},
        {"x = `a ${ '`' } <b/>` + <i/>", "<i/>", "template expression skipped as code"},
        {"x = <A><B/>{c ? <C/> : 0}</A>", "<B/>|<C/>|<A><B/>{c ? <C/> : 0}</A>", "post-order"},
        {"x = <A b=<i/> {...p} c=\"}\" d={'>'}>t</A>", "<i/>|<A b=<i/> {...p} c=\"}\" d={'>'}>t</A>", "attribute values"},
        {"x = <p><b/>unclosed; y = <i/>", "<b/>|<i/>", "unclosed parent: children stay, once"},
        {"x = \n  /re/; <b/>", "<b/>", "white space keeps the regex state"},
        {"a = b\n/ c /<i/>", "<i/>", "no regex over a line end"},
    };
    // Every case is scanned from position 1, which makes marker positions plain offsets into Code.
    for (const ListCase &c : cases)
        EXPECT_EQ(Listed(QString::fromUtf8(c.Code)), QString::fromUtf8(c.Expected)) << c.Why;
}

// The listing starts at 6, the "<" of "<A>", so each marker position is counted from there. The
// outer element, 17 characters long, comes last because of the post-order.
TEST(JsxScanner, MarkersCountFromTheListingStart)
{
    const QString s = QStringLiteral("f(); <A><B/>{<C/>}</A> z");
    TJsxTagMarkers m;
    int pos = 6;
    ASSERT_TRUE(TJsxParser::ListJsxTags(s, pos, m));
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[2], (TJsxTagMarker{1, 17}));
    // "<A>" takes relative positions 1 to 3, so "<B/>" starts at 4; "<C/>" follows at 4 + 4 + 1 =
    // 9, after the "{".
    EXPECT_EQ(m[0], (TJsxTagMarker{4, 4}));
    EXPECT_EQ(m[1], (TJsxTagMarker{9, 4}));
    // After the scan the position stands one past the last character.
    EXPECT_EQ(pos, s.size() + 1);
    // 0 is no valid 1-based position, so the call fails.
    int bad = 0;
    EXPECT_FALSE(TJsxParser::ListJsxTags(s, bad, m));
}

TEST(JsxScanner, ChecksTagsAtAPosition)
{
    bool self = false;
    // Position 3 is the "<" of "<img"; on success pos is moved past "/>" to the ";".
    int pos = 3;
    const QString img = QStringLiteral("x=<img src=\"a.png\" />;");
    EXPECT_TRUE(TJsxParser::CheckJsxOpeningTagString(img, pos, self));
    EXPECT_TRUE(self);
    EXPECT_EQ(img.mid(pos - 1), QStringLiteral(";"));
    pos = 1;
    // Without "/>" self stays false and pos ends one past the 4 characters of "<br>".
    EXPECT_TRUE(TJsxParser::CheckJsxOpeningTagString(QStringLiteral("<br>"), pos, self));
    EXPECT_FALSE(self);
    EXPECT_EQ(pos, 5);
    pos = 1;
    const QString full = QStringLiteral("<a x={1}>t</a>!");
    // "<a x={1}>" takes 9 characters, "t" the 10th and "</a>" ends at 14, so pos lands on the "!"
    // at 15.
    EXPECT_TRUE(TJsxParser::CheckJsxFullTagString(full, pos));
    EXPECT_EQ(pos, 15);
    pos = 1;
    // An element with no end tag fails and leaves pos where it was.
    EXPECT_FALSE(TJsxParser::CheckJsxFullTagString(QStringLiteral("<a>t"), pos));
    EXPECT_EQ(pos, 1);

    // Unlike the two checks above, CheckJsxTagAt takes a 0-based index; for "return <div>" index 7
    // is the "<". An unclosed attribute string, "SCRIPT" in any case, and an index past the end
    // all give None.
    const struct
    {
        const char *Line;
        int Index;
        TJsxTagKind Kind;
    } kinds[] = {
        {"return <div>", 7, TJsxTagKind::Opening},   {"x = <br/>", 4, TJsxTagKind::SelfClosing},
        {"  </div>;", 2, TJsxTagKind::Closing},      {"if (a < b)", 6, TJsxTagKind::None},
        {"<div className=\"x", 0, TJsxTagKind::None}, {"<SCRIPT>", 0, TJsxTagKind::None},
        {"<b>", 3, TJsxTagKind::None},
    };
    for (const auto &k : kinds)
        EXPECT_EQ(CheckJsxTagAt(QString::fromUtf8(k.Line), k.Index), k.Kind) << k.Line;
    // A NUL ends the scan although the view goes on.
    const QString nul = QStringLiteral("<b") + QChar(0) + QStringLiteral(">");
    EXPECT_EQ(CheckJsxTagAt(nul, 0), TJsxTagKind::None);
}

TEST(JsxScanner, HostileInputStaysBounded)
{
    // Unclosed nesting far beyond the bound: no element, no stack overflow.
    QString deep = QStringLiteral("x = ") + QStringLiteral("<a>").repeated(100000);
    TJsxTagMarkers m;
    int pos = 1;
    EXPECT_TRUE(TJsxParser::ListJsxTags(deep, pos, m));
    EXPECT_TRUE(m.empty());
    // Even with nothing recorded, the scan runs to one past the end.
    EXPECT_EQ(pos, deep.size() + 1);
    // Closed nesting beyond the bound: the outer levels are no elements,
    // the inner ones are.
    const int n = TJsxParser::MaxNesting + 10;
    QString closed = QStringLiteral("<a>").repeated(n) + QStringLiteral("</a>").repeated(n);
    pos = 1;
    EXPECT_TRUE(TJsxParser::ListJsxTags(closed, pos, m));
    EXPECT_FALSE(m.empty());
    // Fewer markers than levels: some levels past the bound are not counted as elements.
    EXPECT_LT(m.size(), size_t(n));
    // Nested template expressions, unclosed strings, lone surrogates.
    QString tpl = QStringLiteral("`${").repeated(50000);
    pos = 1;
    EXPECT_TRUE(TJsxParser::ListJsxTags(tpl, pos, m));
    // Each input ends inside a template, a regex, a block comment, or holds a lone high and a lone
    // low surrogate; the scan must still return true.
    for (const QString &s : {QStringLiteral("x = `abc <b/>"), QStringLiteral("x = /<b/>"), QStringLiteral("/* <b/>"),
                             QStringLiteral("<a b='") + QChar(0xD800) + QStringLiteral("'>") + QChar(0xDC00)}) {
        pos = 1;
        EXPECT_TRUE(TJsxParser::ListJsxTags(s, pos, m));
    }
}

TEST(JsxScanner, SampleHighlightsThroughTheProgramsChecker)
{
    // The checker is a global hook, so it is installed first and cleared at the end.
    InstallJsxTagChecker();
    ASSERT_TRUE(JsxTagCheckerHook);
    // Uses the highlighter with the "JSParser" syntax definition.
    syntaxrun::Highlighter h(QStringLiteral("JSParser"));
    ASSERT_TRUE(h.Ok());
    // The route the program's parsers take: the look-ahead asks the hook.
    h.Parser.SetJsxLookaheadFunction(MakeJsxLookaheadFunction(
        [](QStringView Line, qsizetype Index) { return JsxTagCheckerHook(Line, Index); }));
    const QDir dir(QStringLiteral(TEST_DATA_DIR "/jsx"));
    QFile in(dir.filePath(QStringLiteral("sample.jsx")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Splitting on "\n" leaves an empty last item after the final line break; dropping it keeps an
    // extra "--" out of the listing.
    QStringList lines = QString::fromUtf8(in.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString listing;
    const auto runs = h.Tokenize(lines);
    // One line per non-empty run, as token name and quoted text, with "--" after each source line;
    // this is the format of the expected file.
    for (const auto &line : runs) {
        for (const syntaxrun::TokenRun &r : line)
            if (!r.Text.isEmpty())
                listing += h.TokenName(r.Token) + QStringLiteral(" \"") + r.Text + QStringLiteral("\"\n");
        listing += QStringLiteral("--\n");
    }
    QFile expected(dir.filePath(QStringLiteral("sample.jsx.expected")));
    // When the variable is set, the listing is written as the new expected file and nothing is
    // compared.
    if (qEnvironmentVariableIsSet("VELLUMO_REGEN_GOLDEN")) {
        ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
        expected.write(listing.toUtf8());
    } else {
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        EXPECT_EQ(listing, QString::fromUtf8(expected.readAll()));
    }
    // Hand-checked: the comparison stays code, the tags are markup.
    EXPECT_TRUE(listing.contains(QStringLiteral("tjssymbol \"<\"")));
    EXPECT_TRUE(listing.contains(QStringLiteral("tjsident \"limit\"")));
    EXPECT_TRUE(listing.contains(QStringLiteral("tjshtmlinjs \"Add\"")));
    // The hook is reset so that later tests run without the checker.
    JsxTagCheckerHook = nullptr;
}

} // namespace
