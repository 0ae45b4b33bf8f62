// The caret context over the program's real parsers: code type, word and
// token classes at the caret for each kind of document, the cache, and the
// slice read around the caret in a huge document.
#include "codecontext.h"
#include "constants.h"
#include "parsedsource.h"

#include <QElapsedTimer>

inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

namespace {

struct TContextCase
{
    const char *Parser;
    int DocType;
    const char *Text; // "|" is the caret
    int Expected;
    const char *Word;
    const char *TokenPrev;
};

const TContextCase kCases[] = {
    // HTML: markup, a style block, a script block.
    {"HTMLParser.dat", dtHTML, "<div cl|ass=\"a\">x</div>", 1, "div", "tident"},
    {"HTMLParser.dat", dtHTML, "<div class=\"a\">|x</div>", 1, "", "tsymbol"},
    {"HTMLParser.dat", dtHTML, "<p>text| more</p>", 1, "", "tsymbol"},
    {"HTMLParser.dat", dtHTML, "<head><style>\nbody { col|or: red; }\n</style></head>", 3, "color", "tcssresword"},
    {"HTMLParser.dat", dtHTML, "<style>|\nbody { color: red; }\n</style>", 3, "", ""},
    {"HTMLParser.dat", dtHTML, "<script>\nvar x = 1;|\n</script>", 4, "", "tjssymbol"},
    // PHP: code, and markup right after the closing tag.
    {"PHPParser.dat", dtPHP, "<?php $n = str|len($s); ?>", 6, "strlen", nullptr},
    {"PHPParser.dat", dtPHP, "<?php echo 1; ?>|<b>x</b>", 1, "", ""}, // the early answer stores no tokens
    {"PHPParser.dat", dtPHP, "<b cla|ss=\"x\"><?php echo 1; ?></b>", 1, "b", "tident"},
    // JavaScript, and the markup of JSX.
    {"JSParser.dat", dtJavaScript, "var a = 1|;", 4, "", "tjsinteger"},
    {"JSParser.dat", dtJavaScript, "var s = 'abc'|;", 4, "", "tjsstring"},
    // CSS documents answer CSS everywhere.
    {"CSSParser.dat", dtCSS, "a { margin: 0; col|or: red }", 3, "color", "tcssresword"},
    {"CSSParser.dat", dtCSS, "a|, b { }", 3, "", nullptr},
    // XML.
    {"XMLParser.dat", dtXML, "<root><item a=\"1\"/>|</root>", 2, "", nullptr},
    // Plain text: a parser without rules of its own.
    {"TxtParser.dat", dtText, "just| text", 0, "", ""},
};

} // namespace

TEST(CodeContext, CaretToCodeTypeWordAndPreviousToken)
{
    for (const TContextCase &c : kCases) {
        auto parser = LoadDataParser(QString::fromLatin1(c.Parser));
        ASSERT_TRUE(parser) << c.Parser;
        TEasyEditSource src;
        QPoint caret;
        src.SetStrings(CaretLines(QString::fromUtf8(c.Text), caret));
        src.SetParser(parser.get());
        TSourceTokenLines lines(src);
        TCodeContext ctx;
        QString word;
        EXPECT_EQ(ctx.GetCodeData(lines, caret, c.DocType, false, word), c.Expected) << c.Text;
        EXPECT_EQ(word, QString::fromUtf8(c.Word)) << c.Text;
        if (c.TokenPrev) {
            EXPECT_EQ(ctx.Data().TokenPrev, QString::fromLatin1(c.TokenPrev)) << c.Text;
        }
        EXPECT_TRUE(ctx.Data().Valid) << c.Text;
        src.SetParser(nullptr);
    }
}

TEST(CodeContext, JsxMarkupInJavaScriptAnswersMarkup)
{
    // A JavaScript document whose token before the caret is one of the
    // generic markup classes (JSX tags) answers markup.
    auto parser = LoadDataParser(QStringLiteral("JSParser.dat"));
    ASSERT_TRUE(parser);
    TEasyEditSource src;
    QPoint caret;
    src.SetStrings(CaretLines(QStringLiteral("const e = <div cla|ssName=\"x\">y</div>;"), caret));
    src.SetParser(parser.get());
    TSourceTokenLines lines(src);
    TCodeContext ctx;
    QString word;
    const int r = ctx.GetCodeData(lines, caret, dtJavaScript, false, word);
    const QString prev = ctx.Data().TokenPrev;
    if (prev.startsWith(QLatin1String("tjs")))
        EXPECT_EQ(r, 4) << prev.toStdString();
    else {
        EXPECT_EQ(r, 1) << prev.toStdString();
        EXPECT_EQ(word, QStringLiteral("div"));
    }
    src.SetParser(nullptr);
}

TEST(CodeContext, AskingTwiceComputesOnceAndResetRecomputes)
{
    auto parser = LoadDataParser(QStringLiteral("HTMLParser.dat"));
    TEasyEditSource src;
    QPoint caret;
    src.SetStrings(CaretLines(QStringLiteral("<a hr|ef=\"x\">y</a>"), caret));
    src.SetParser(parser.get());
    TSourceTokenLines lines(src);
    TCodeContext ctx;
    QString w1, w2;
    EXPECT_EQ(ctx.GetCodeData(lines, caret, dtHTML, false, w1), 1);
    EXPECT_EQ(ctx.GetCodeData(lines, caret, dtHTML, false, w2), 1); // cached
    EXPECT_EQ(ctx.ComputeCount(), 1);
    EXPECT_EQ(w2, QStringLiteral("a"));
    // The tag data: "<" at 1, the attribute list filled.
    EXPECT_EQ(ctx.Data().HtmlTagData.TagStart, 1);
    EXPECT_EQ(GetTagParamValue(ctx.Data().HtmlTagData, QStringLiteral("href")), QStringLiteral("x"));
    ctx.Reset();
    EXPECT_FALSE(ctx.Data().Valid);
    EXPECT_TRUE(ctx.Params().isEmpty());
    ctx.GetCodeData(lines, caret, dtHTML, false, w1);
    EXPECT_EQ(ctx.ComputeCount(), 2);
    src.SetParser(nullptr);
}

TEST(CodeContext, ACaretMovedWithoutAResetIsAskedAgain)
{
    // A dialog that selects a word moves the caret; the answer follows it.
    auto parser = LoadDataParser(QStringLiteral("HTMLParser.dat"));
    ASSERT_TRUE(parser);
    TEasyEditSource src;
    QPoint inComment;
    src.SetStrings(CaretLines(QStringLiteral("<p>Some text</p>\n<!-- a comment with the wordd| here -->"), inComment));
    src.SetParser(parser.get());
    TSourceTokenLines lines(src);
    TCodeContext ctx;
    QString word;
    const struct
    {
        QPoint Caret;
        const char *TokenPrev;
        int Computed;
    } asks[] = {
        {QPoint(2, 0), "tresword", 1},  // in the first tag
        {inComment, "tcomment", 2},     // the dialog's word, no reset in between
        {inComment, "tcomment", 2},     // the same caret: cached
        {QPoint(2, 0), "tresword", 3},
    };
    for (const auto &a : asks) {
        EXPECT_EQ(ctx.GetCodeData(lines, a.Caret, dtHTML, false, word), 1);
        EXPECT_EQ(ctx.Data().TokenPrev, QString::fromLatin1(a.TokenPrev));
        EXPECT_EQ(ctx.ComputeCount(), a.Computed);
    }
    src.SetParser(nullptr);
}

TEST(CodeContext, WithoutParserAlwaysNoneAndNeverValid)
{
    TEasyEditSource src;
    src.SetStrings({QStringLiteral("<div>")});
    TSourceTokenLines lines(src);
    TCodeContext ctx;
    QString w;
    EXPECT_EQ(ctx.GetCodeData(lines, QPoint(2, 0), dtHTML, false, w), 0);
    EXPECT_EQ(ctx.GetCodeData(lines, QPoint(2, 0), dtHTML, false, w), 0);
    EXPECT_FALSE(ctx.Data().Valid);
    EXPECT_EQ(ctx.ComputeCount(), 0);
}

TEST(CodeContext, CssBlockPositionsAreWholeTextPositions)
{
    auto parser = LoadDataParser(QStringLiteral("CSSParser.dat"));
    TEasyEditSource src;
    QPoint caret;
    src.SetStrings(CaretLines(QStringLiteral("p { }\nh1 {\n  col|or: red;\n}"), caret));
    src.SetParser(parser.get());
    TSourceTokenLines lines(src);
    TCodeContext ctx;
    QString w;
    EXPECT_EQ(ctx.GetCodeData(lines, caret, dtCSS, false, w), 3);
    // "p { }\r\n" is 7 characters; "h1 {" puts its brace at 11.
    EXPECT_EQ(ctx.Data().CssData.StyleStart, 11);
    EXPECT_TRUE(ctx.Data().CssData.Multiline);
    src.SetParser(nullptr);
}

TEST(CodeContext, CurrentTokenAfterTheCaretSkipsEmptyLines)
{
    auto parser = LoadDataParser(QStringLiteral("HTMLParser.dat"));
    TEasyEditSource src;
    src.SetStrings({QStringLiteral("<b>x</b>"), QString(), QString(), QStringLiteral("<i>")});
    src.SetParser(parser.get());
    TSourceTokenLines lines(src);
    EXPECT_EQ(GetCurrentToken(lines, QPoint(8, 0), true, false), QStringLiteral("tsymbol"));
    EXPECT_EQ(GetCurrentToken(lines, QPoint(1, 3), false, true), QStringLiteral("tsymbol"));
    // Back over the empty lines to the ">" ending line 0.
    EXPECT_EQ(GetCurrentToken(lines, QPoint(0, 2), false, true), QStringLiteral("tsymbol"));
    EXPECT_EQ(GetCurrentToken(lines, QPoint(0, 0), false, true), QString());
    src.SetParser(nullptr);
}

TEST(CodeContext, HugeDocumentReadsOnlyASliceAroundTheCaret)
{
    // About 100 MB of HTML in 1 MB-line blocks of short lines.
    auto parser = LoadDataParser(QStringLiteral("HTMLParser.dat"));
    const QString row = QStringLiteral("<div class=\"row\"><span>some text of the row</span></div>");
    const int count = int((100LL << 20) / (row.size() + 2));
    QStringList rows(count, row);
    TEasyEditSource src;
    src.SetStrings(rows);
    rows.clear();
    src.SetParser(parser.get());
    TCountingLines lines(src);
    const int caretLine = count / 2;
    TCodeContext ctx;
    QString w;
    EXPECT_EQ(ctx.GetCodeData(lines, QPoint(3, caretLine), dtHTML, false, w), 1);
    EXPECT_EQ(w, QStringLiteral("div"));
    EXPECT_LE(lines.CharsRead, (1 << 20) + row.size());
    EXPECT_GT(lines.CharsRead, 1 << 19);
    // The tag position is a position of the whole text.
    EXPECT_EQ(ctx.Data().HtmlTagData.TagStart, caretLine * (int(row.size()) + 2) + 1);
    src.SetParser(nullptr);
}

// A line longer than the budget (minified markup) is read only around the
// caret, wherever the caret is in it; what is found there keeps the
// positions of the whole text.
TEST(CodeContext, ALineLongerThanTheBudgetIsReadAroundTheCaretOnly)
{
    auto parser = LoadDataParser(QStringLiteral("HTMLParser.dat"));
    const QString unit = QStringLiteral("<div class=\"a\"><span>x</span></div>");
    const QString first = QStringLiteral("<p>x</p>");
    const int units = 3000;
    QString line;
    for (int i = 0; i < units; ++i)
        line += unit;
    const int budget = 4096;
    const struct
    {
        const char *Where;
        int Unit;
    } cases[] = {{"first unit", 0}, {"near the start", 20}, {"middle", units / 2}, {"last unit", units - 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Where);
        TEasyEditSource src;
        src.SetStrings({first, line, QStringLiteral("<b>after</b>")});
        src.SetParser(parser.get());
        TCountingLines lines(src);
        // The caret inside "class" of the unit's div.
        const int unitStart = c.Unit * int(unit.size());
        TCodeContext ctx;
        QString w;
        EXPECT_EQ(ctx.GetCodeData(lines, QPoint(unitStart + 7, 1), dtHTML, false, w, budget), 1);
        EXPECT_EQ(w, QStringLiteral("div"));
        EXPECT_LE(lines.CharsRead, budget + 2);
        EXPECT_EQ(ctx.Data().HtmlTagData.TagStart, int(first.size()) + 2 + unitStart + 1);
        const TCodeSlice slice = MakeCodeSlice(lines, 1, unitStart + 7, budget);
        EXPECT_EQ(slice.FirstLine, 1);
        EXPECT_EQ(slice.LastLine, 1);
        EXPECT_EQ(slice.Offset, int(first.size()) + 2 + slice.Skipped);
        EXPECT_EQ(slice.Text.mid(slice.Caret - 7, unit.size()), unit);
        // A break only where the part reaches the line's end.
        EXPECT_EQ(slice.Text.endsWith(QLatin1String("\r\n")), slice.Skipped + slice.Text.size() - 2 == line.size());
        src.SetParser(nullptr);
    }
}

TEST(CodeContext, AnAnswerFromTheTokensAloneReadsNoTextAroundTheCaret)
{
    // A long document: an answer that needs the text reads a slice of it, an
    // answer that the tokens give reads none (a keystroke in a script).
    const struct
    {
        const char *Parser;
        int DocType;
        const char *Line; // "|" is the caret, on the middle line
        int Expected;
        bool ReadsText;
    } cases[] = {
        {"JSParser.dat", dtJavaScript, "var val|ue12 = compute(a, [1, 2]);", 4, false},
        {"JSParser.dat", dtJavaScript, "var s = 'ab|c';", 4, false},
        {"JSParser.dat", dtJavaScript, "if (a > 2) {| b = 1; }", 4, false},
        {"CSSParser.dat", dtCSS, "a { col|or: red }", 3, true},
        {"HTMLParser.dat", dtHTML, "<div cl|ass=\"a\">x</div>", 1, true},
    };
    for (const auto &c : cases) {
        auto parser = LoadDataParser(QString::fromLatin1(c.Parser));
        ASSERT_TRUE(parser) << c.Parser;
        QString text;
        QString plain = QString::fromUtf8(c.Line).remove(u'|');
        for (int i = 0; i < 5000; ++i)
            text += plain + u'\n';
        text += QString::fromUtf8(c.Line);
        for (int i = 0; i < 5000; ++i)
            text += u'\n' + plain;
        TEasyEditSource src;
        QPoint caret;
        src.SetStrings(CaretLines(text, caret));
        src.SetParser(parser.get());
        src.ParseToLine(src.Strings().Count());
        TSourceTokenLines lines(src);
        TCodeContext ctx;
        QString word;
        EXPECT_EQ(ctx.GetCodeData(lines, caret, c.DocType, false, word), c.Expected) << c.Line;
        if (c.ReadsText)
            EXPECT_GT(ctx.SliceCharacters(), 0) << c.Line;
        else
            EXPECT_EQ(ctx.SliceCharacters(), 0) << c.Line;
        src.SetParser(nullptr);
    }
}
