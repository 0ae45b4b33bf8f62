// The preview's Markdown line numbers checked against Debian's reference
// CommonMark converter ("cmark --sourcepos"): every paragraph, heading,
// block quote and list item starts on the line cmark gives it.
#include "markdown.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QRegularExpression &NumberedBlock()
{
    static const QRegularExpression re(QStringLiteral("<(p|h[1-6]|blockquote|li) data-source-line=\"(\\d+)\""));
    return re;
}

QStringList OurBlocks(const QString &Html)
{
    QStringList blocks;
    for (auto it = NumberedBlock().globalMatch(Html); it.hasNext();) {
        const auto m = it.next();
        blocks << m.captured(1) + u':' + m.captured(2);
    }
    return blocks;
}

// cmark's start lines of the same blocks (raw HTML passed as ours does).
QStringList CmarkBlocks(const QByteArray &Source)
{
    QProcess p;
    p.start(QStringLiteral("cmark"), {QStringLiteral("--sourcepos"), QStringLiteral("--unsafe")});
    p.write(Source);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    static const QRegularExpression re(QStringLiteral("<(p|h[1-6]|blockquote|li) data-sourcepos=\"(\\d+):"));
    QStringList blocks;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        blocks << m.captured(1) + u':' + m.captured(2);
    }
    return blocks;
}

// A table's delimiter row is removed from a corpus text: the preview's
// tables are an extension the reference converter reads as paragraphs.
QByteArray WithoutTables(const QByteArray &Text)
{
    static const QRegularExpression delimiter(QStringLiteral("^ {0,3}\\|?\\s*:?-+:?\\s*(\\|\\s*:?-+:?\\s*)+\\|?\\s*$"),
                                              QRegularExpression::MultilineOption);
    QString t = QString::fromUtf8(Text);
    t.replace(delimiter, QString());
    return t.toUtf8();
}

void ExpectSameLines(const char *Name, const QByteArray &Source)
{
    const QString html = TCommonMarkProcessorLineNumbers().process(QString::fromUtf8(Source));
    const QStringList ours = OurBlocks(html);
    const QStringList reference = CmarkBlocks(Source);
    EXPECT_FALSE(reference.isEmpty()) << Name;
    EXPECT_EQ(ours.size(), reference.size()) << Name;
    for (qsizetype i = 0; i < std::min(ours.size(), reference.size()); ++i)
        if (ours[i] != reference[i]) {
            ADD_FAILURE() << Name << ": block " << i << " ours " << ours[i].toStdString() << ", cmark "
                          << reference[i].toStdString();
            break;
        }
    // A plain conversion afterwards carries no line numbers.
    EXPECT_FALSE(CommonMarkToHtml(QString::fromUtf8(Source)).contains(QLatin1String("data-source-line"))) << Name;
}

} // namespace

TEST(MarkdownLines, MatchTheReferenceConverter)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmark")).isEmpty())
        GTEST_SKIP() << "cmark is not installed";
    QByteArray longList, deepQuote, tabs;
    for (int i = 0; i < 10000; ++i)
        longList += "- item " + QByteArray::number(i) + (i % 7 == 0 ? "\n\n  more text\n" : "\n");
    for (int i = 0; i < 1000; ++i)
        deepQuote += QByteArray(i, '>') + " level " + QByteArray::number(i) + "\n";
    tabs = "\tcode\n\n-\titem\n\n>\tquote\n\n#\tHeading\n\n1.\tnumbered\n\tcontinued\n";
    struct Case
    {
        const char *Name;
        QByteArray Source;
    };
    const Case cases[] = {
        {"paragraph on the first line", "Para\n"},
        {"CR LF", "# Title\r\n\r\nFirst\r\nsecond\r\n\r\n> quote\r\n> more\r\n\r\n- a\r\n- b\r\n"},
        {"lone CR", "# Title\r\rFirst\rsecond\r\r> quote\r\r- a\r- b\r"},
        {"tabs", tabs},
        {"NUL", QByteArray("a\0b\n\n# h\0\n\n- x\0\n", 16)},
        {"byte-order mark", "\xEF\xBB\xBF# Heading\n\nText\n"},
        {"setext and nesting", "Title\n=====\n\nSub\n---\n\n1. one\n   > inside\n   > - deep\n2. two\n\n  * a\n\n    b\n"},
        {"10,000 items", longList},
        {"1,000 nested quotes", deepQuote},
    };
    for (const Case &c : cases)
        ExpectSameLines(c.Name, c.Source);
    // The project's own Markdown files.
    int files = 0;
    for (QDirIterator it(QStringLiteral(TEST_DATA_DIR "/../../.."), {QStringLiteral("*.md")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/build")) || path.contains(QLatin1String("/node_modules/")))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        ExpectSameLines(path.toUtf8().constData(), WithoutTables(f.readAll()));
        ++files;
    }
    EXPECT_GT(files, 3);
}

TEST(MarkdownLines, EveryNumberedKindOfBlockCarriesItsLine)
{
    const QString html = TCommonMarkProcessorLineNumbers().process(
        QStringLiteral("# a\n## b\n### c\n#### d\n##### e\n###### f\n\ng\n\n> h\n\n- i\n"));
    static const QRegularExpression anyBlock(QStringLiteral("<(p|h[1-6]|blockquote|li)[ >]"));
    EXPECT_EQ(html.count(anyBlock), html.count(NumberedBlock())) << html.toStdString();
    EXPECT_EQ(OurBlocks(html), QStringList({"h1:1", "h2:2", "h3:3", "h4:4", "h5:5", "h6:6", "p:8", "blockquote:10",
                                            "p:10", "li:12"}));
}

// Only a start tag's own position attribute turns into a start line: the
// author's raw tags carrying one lose it the same way, a malformed or
// upper-case one and text that merely spells one stay as written.
TEST(MarkdownLines, PositionAttributesBecomeStartLinesOnlyOnBlockTags)
{
    struct TCase
    {
        const char *Markdown;
        const char *Html;
    };
    static const TCase cases[] = {
        {"caf\xc3\xa9 \xe2\x82\xac\n\n- x\n", "<p data-source-line=\"1\">caf\xc3\xa9 \xe2\x82\xac</p>\n<ul>\n"
                                              "<li data-source-line=\"3\">x</li>\n</ul>\n"},
        {"```\ncode\n```\n", "<pre><code>code\n</code></pre>\n"},
        {"<div data-sourcepos=\"9:1-9:5\">x</div>\n", "<div>x</div>\n"},
        {"<p data-sourcepos=\"9:1-9:5\">x</p>\n", "<p data-source-line=\"9\">x</p>\n"},
        {"<p data-sourcepos=\"9:1\">x</p>\n", "<p data-sourcepos=\"9:1\">x</p>\n"},
        {"<P data-sourcepos=\"9:1-9:5\">x</P>\n", "<P data-sourcepos=\"9:1-9:5\">x</P>\n"},
        {"<<h2 data-sourcepos=\"7:1-7:2\">\n", "<p data-source-line=\"1\">&lt;<h2 data-source-line=\"7\"></p>\n"},
        {"a <b data-sourcepos=\"1:1-1:1\">", "<p data-source-line=\"1\">a <b></p>\n"},
        {"x data-sourcepos=\"1:1-1:1\"\n", "<p data-source-line=\"1\">x data-sourcepos=&quot;1:1-1:1&quot;</p>\n"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TCommonMarkProcessorLineNumbers().process(QString::fromUtf8(c.Markdown)).toStdString(),
                  std::string(c.Html))
            << c.Markdown;
}

// Each extension still renders when the text holds the least of its syntax
// (a single-column table without a "|", a table inside a block quote or a
// list item, an address or a mail address alone).
TEST(MarkdownLines, ExtensionsRenderTheirSmallestSyntax)
{
    struct TCase
    {
        const char *Markdown;
        const char *Html;
    };
    static const TCase cases[] = {
        {"a|b\n-|-\n", "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n</table>\n"},
        {"> a|b\n> -|-\n", "<blockquote data-source-line=\"1\">\n<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n"
                           "</thead>\n</table>\n</blockquote>\n"},
        {"- x\n\n  a | b\n  --|--\n", "<ul>\n<li data-source-line=\"1\">\n<p data-source-line=\"1\">x</p>\n<table>\n<thead>\n"
                                     "<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n</table>\n</li>\n</ul>\n"},
        {"abc\n-:\n", "<table>\n<thead>\n<tr>\n<th align=\"right\" data-sourcepos=\"1:1-1:3\">abc</th>\n</tr>\n</thead>\n</table>\n"},
        {"~~x~~\n", "<p data-source-line=\"1\"><del>x</del></p>\n"},
        {"see www.example.org\n", "<p data-source-line=\"1\">see <a href=\"http://www.example.org\">www.example.org</a></p>\n"},
        {"http://x.org\n", "<p data-source-line=\"1\"><a href=\"http://x.org\">http://x.org</a></p>\n"},
        {"a@b.org\n", "<p data-source-line=\"1\"><a href=\"mailto:a@b.org\">a@b.org</a></p>\n"},
        {"- [x] t\n", "<ul>\n<li data-source-line=\"1\"><input type=\"checkbox\" checked=\"\" disabled=\"\" /> t</li>\n</ul>\n"},
        {"plain ~ text\n", "<p data-source-line=\"1\">plain ~ text</p>\n"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TCommonMarkProcessorLineNumbers().process(QString::fromUtf8(c.Markdown)).toStdString(),
                  std::string(c.Html))
            << c.Markdown;
}

namespace {

// A text of Unit repeated (each copy numbered through "{n}") until it holds
// at least Bytes.
QString Repeated(const char *Unit, qsizetype Bytes)
{
    QString text;
    for (int n = 0; text.size() < Bytes; ++n)
        text += QString::fromUtf8(Unit).replace(QLatin1String("{n}"), QString::number(n));
    return text;
}

} // namespace

// A long text converted in pieces on helper threads gives exactly the HTML
// of its conversion in one piece: the cuts fall only where a block of the
// document itself begins, the pieces' line numbers continue, and a piece
// whose text needs bare-address links or strikethrough gets them. Where a
// cut could change the blocks (raw HTML, a fence inside a list item) no cut
// follows; a reference definition or a table keeps the text whole.
TEST(MarkdownLines, PiecesConvertLikeTheWholeText)
{
    constexpr qsizetype piece = 2000;
    struct TCase
    {
        const char *Name;
        const char *Unit;
        const char *StopsAt; // no cut from its first place on ("" = the whole text)
    };
    static const TCase cases[] = {
        {"blocks", "# Chapter {n}\n\nSome *emphasis* and `code` with a [link](https://example.com/{n}).\n\n"
                   "- item\n- two\n  continued\n\n> quote {n}\n> more\n\n1. first\n\n    code {n}\n\n"
                   "Setext {n}\n------\n\nClosing caf\xc3\xa9 \xe2\x82\xac.\n\n", nullptr},
        {"CR LF", "# Chapter {n}\r\n\r\nText\r\nmore\r\n\r\n- a\r\n\r\n- b\r\n\r\nEnd {n}\r\n\r\n", nullptr},
        {"lone CR", "# Chapter {n}\r\rText\rmore\r\r> q\r\rEnd {n}\r\r", nullptr},
        {"fence holding blank and letter lines", "Intro {n}\n\n```\ncode\n\nLooks like text\n\n# not a heading\n```\n\n"
                                                 "~~~~\n~~~\n\nStill code\n~~~~~\n\nAfter {n}\n\n", nullptr},
        {"backtick in a fence's info", "Text {n}\n\n``` a`b\n\nPara {n}\n\n```\n\nInside\n\n```\n\nOut {n}\n\n", nullptr},
        {"addresses in links", "Para {n} with [a link](https://x.org/{n}) and <https://y.org>.\n\nMore {n}\n\n", nullptr},
        {"bare addresses", "See http://x.org/{n} and www.example.org and a@b.org.\n\nNext {n}\n\n", nullptr},
        {"a link that fails", "Para [a](https://x.org/{n} b c) tail.\n\nNext {n}\n\n", nullptr},
        {"strikethrough", "Some ~~gone~~ text {n}.\n\nNext\n\n", nullptr},
        {"loose and tight lists", "- a {n}\n\n- b\n\nText\n\n* c\n* d\n\n  e\n\nAfter\n\n", nullptr},
        {"task lists", "- [x] done {n}\n- [ ] open\n\nText\n\n", nullptr},
        {"fence in a list item", "Text {n}\n\n- a\n\n  ```\n\nb\n```\n\nc\n\n", "  ```"},
        {"raw HTML", "Text {n}\n\n<pre>\n\nInside {n}\n\n</pre>\n\nOut\n\n", "<pre>"},
        {"reference definitions", "Use [x][r{n}] here.\n\n[r{n}]: /url/{n}\n\nText\n\n", ""},
        {"tables", "a | b\n--|--\n1 | 2\n\nText {n}\n\n", ""},
        {"position attributes in the author's HTML", "Text {n} <p data-sourcepos=\"9:1-9:5\">x</p>\n\nMore\n\n", ""},
    };
    for (const TCase &c : cases) {
        // Plain paragraphs around the case, so that there is room for cuts
        // before and after it.
        const QString plain = Repeated("Para {n}\n\nMore\n\n", 4 * piece);
        const QString text = plain + Repeated(c.Unit, 12 * piece) + plain;
        const QByteArray utf8 = text.toUtf8();
        const QList<TMarkdownCut> cuts = MarkdownCuts(utf8, piece);
        const qsizetype stop = !c.StopsAt ? utf8.size() : *c.StopsAt ? utf8.indexOf(c.StopsAt) : 0;
        EXPECT_EQ(cuts.isEmpty(), stop == 0) << c.Name;
        for (const TMarkdownCut &cut : cuts) {
            const QByteArray before = utf8.left(cut.At);
            EXPECT_EQ(before.count('\n') + before.count('\r') - before.count("\r\n"), cut.Line) << c.Name;
            EXPECT_TRUE(before.endsWith('\n') || before.endsWith('\r')) << c.Name;
            EXPECT_LT(cut.At, stop) << c.Name;
        }
        TCommonMarkProcessorLineNumbers whole, inPieces;
        whole.SetPieceBytes(0);
        inPieces.SetPieceBytes(piece);
        const QString expected = whole.process(text);
        const QString got = inPieces.process(text);
        if (got != expected) {
            qsizetype at = 0;
            while (at < std::min(got.size(), expected.size()) && got[at] == expected[at])
                ++at;
            ADD_FAILURE() << c.Name << ": differs at " << at << ": whole \""
                          << expected.mid(std::max<qsizetype>(0, at - 80), 160).toStdString() << "\", in pieces \""
                          << got.mid(std::max<qsizetype>(0, at - 80), 160).toStdString() << '"';
        }
    }
}

// A text long enough for the default pieces keeps cmark's start lines.
TEST(MarkdownLines, PiecesKeepTheReferenceConvertersLines)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmark")).isEmpty())
        GTEST_SKIP() << "cmark is not installed";
    const QByteArray text =
        Repeated("# Chapter {n}\r\n\r\nText\r\nmore\r\n\r\n- a\r\n\r\n- b\r\n\r\n> q\r\n\r\nEnd {n}\r\n\r\n",
                 5 * DefaultMarkdownPieceBytes)
            .toUtf8();
    ASSERT_FALSE(MarkdownCuts(text, DefaultMarkdownPieceBytes).isEmpty());
    ExpectSameLines("in pieces", text);
}
