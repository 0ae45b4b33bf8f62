// The Markdown processor's line attributes and the generated preview pages
// compared with recorded pages (VELLUMO_REGEN_GOLDEN=1 records them again;
// scripts/regen-golden-webtools).
#include "langutil_css.h"
#include "markdown.h"
#include "previewpages.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Ends with a slash so that file names can be appended directly.
const QString DataDir = QStringLiteral(TEST_DATA_DIR "/pages/");

// Returns an empty string when the file cannot be opened; ExpectGolden reads that as a missing
// record.
QString ReadUtf8(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

// Compares Page with the recorded page Name (program folder written as
// "@DATA@", so the record does not depend on where the tree lies).
void ExpectGolden(const QString &Name, QString Page)
{
    // Applied before both recording and comparing, so the stored pages never hold the local
    // folder.
    Page.replace(ProgramDataFolder(), QStringLiteral("@DATA@"));
    const QString Path = DataDir + Name;
    // In record mode the page is written and the comparison skipped, so such a run passes whatever
    // the page holds.
    if (qEnvironmentVariableIsSet("VELLUMO_REGEN_GOLDEN")) {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Page.toUtf8());
        return;
    }
    const QString Expected = ReadUtf8(Path);
    ASSERT_FALSE(Expected.isEmpty()) << "missing " << Path.toStdString();
    // Compared as std::string so that a mismatch prints both pages as text.
    EXPECT_EQ(Page.toStdString(), Expected.toStdString()) << Name.toStdString();
}

// SetUp installs the Markdown processor for the golden-page tests. TearDown sets
// MarkdownToHtmlHook back to null so that later tests run without it.
class Pages : public ::testing::Test
{
protected:
    void SetUp() override { InstallMarkdownProcessor(); }
    void TearDown() override { MarkdownToHtmlHook = nullptr; }
};

} // namespace

TEST(MarkdownProcessor, BlocksCarryTheirFirstSourceLine)
{
    const QString Html = TCommonMarkProcessorLineNumbers().process(
        QStringLiteral("Para\n\n## H2\n\n> q\n\n- a\n- b\n\n```\ncode\n```\n\nSetext\n---\n"));
    EXPECT_EQ(Html.toStdString(),
              "<p data-source-line=\"1\">Para</p>\n"
              "<h2 data-source-line=\"3\">H2</h2>\n"
              "<blockquote data-source-line=\"5\">\n<p data-source-line=\"5\">q</p>\n</blockquote>\n"
              "<ul>\n<li data-source-line=\"7\">a</li>\n<li data-source-line=\"8\">b</li>\n</ul>\n"
              "<pre><code>code\n</code></pre>\n"
              "<h2 data-source-line=\"14\">Setext</h2>\n");
    // The plain conversion afterwards carries no positions.
    EXPECT_EQ(CommonMarkToHtml(QStringLiteral("Para\n")).toStdString(), "<p>Para</p>\n");
}

// The same source is converted twice. The preview keeps the author's tags as written, while the
// plain conversion replaces them with an omission marker and drops the javascript: link. Inside a
// code span the attribute-like text is escaped and never becomes a line attribute.
TEST(MarkdownProcessor, RawHtmlKeptInThePreviewLeftOutOfPlainHtml)
{
    const QString Source =
        QStringLiteral("<p align=\"center\">logo</p>\n\nx <img src=x> a<br>b [a](javascript:void(0))\n\n"
                       "`data-sourcepos=\"9:1-9:2\"`\n");
    // The local preview shows the author's HTML as written.
    const QString Preview = TCommonMarkProcessorLineNumbers().process(Source);
    EXPECT_TRUE(Preview.contains(QLatin1String("<p align=\"center\">logo</p>")));
    EXPECT_TRUE(Preview.contains(QLatin1String("<img src=x>")));
    EXPECT_TRUE(Preview.contains(QLatin1String("a<br>b")));
    // Other pages get none of it, nor dangerous link schemes.
    const QString Plain = CommonMarkToHtml(Source);
    EXPECT_FALSE(Plain.contains(QLatin1String("<img")));
    EXPECT_FALSE(Plain.contains(QLatin1String("javascript:")));
    EXPECT_TRUE(Plain.contains(QLatin1String("raw HTML omitted")));
    // Text that looks like the attribute stays text.
    EXPECT_TRUE(Preview.contains(QLatin1String("data-sourcepos=&quot;9:1-9:2&quot;")));
    EXPECT_FALSE(Preview.contains(QLatin1String("data-source-line=\"9\"")));
}

// Table cells carry no line attribute. The period after a bare address stays outside the link.
// Task items become disabled checkboxes, checked only for "[x]".
TEST(MarkdownProcessor, GithubExtensionsWithSourceLines)
{
    struct Case
    {
        const char *Markdown;
        const char *Html;
    };
    const Case Cases[] = {
        {"| a | b |\n|---|---|\n| 1 | 2 |\n",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n<td>2</td>\n"
         "</tr>\n</tbody>\n</table>\n"},
        {"x ~~gone~~ y\n", "<p data-source-line=\"1\">x <del>gone</del> y</p>\n"},
        {"see https://example.com/a.\n",
         "<p data-source-line=\"1\">see <a href=\"https://example.com/a\">https://example.com/a</a>.</p>\n"},
        {"- [x] done\n- [ ] open\n",
         "<ul>\n<li data-source-line=\"1\"><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>\n"
         "<li data-source-line=\"2\"><input type=\"checkbox\" disabled=\"\" /> open</li>\n</ul>\n"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Markdown);
        EXPECT_EQ(TCommonMarkProcessorLineNumbers().process(QString::fromUtf8(C.Markdown)).toStdString(), C.Html);
    }
}

// Lines counts the line breaks removed, including those of blank lines after the closing marker,
// so "---\na: 1\n---" with no final break gives 2. "..." also closes the front matter, but "----"
// does not. With no closing marker, or a fourth character that is not a line break, nothing is
// removed and Lines is 0.
TEST(FrontMatter, StripTable)
{
    struct TCase { const char *Text; int Lines; const char *Rest; };
    const TCase Cases[] = {
        {"---\na: 1\n---\nBody", 3, "Body"},
        {"---\r\na: 1\r\n---\r\n\r\n\r\nBody", 5, "Body"},   // blank lines after the marker count
        {"---\na: 1\n...\nBody", 3, "Body"},
        {"---\na: 1\n---", 2, ""},                            // closing marker at the end
        {"---\na: 1\nno end\n", 0, "---\na: 1\nno end\n"},    // unclosed: whole text
        {"---x\na\n---\n", 0, "---x\na\n---\n"},              // 4th character not a break
        {"--\n", 0, "--\n"},
        {"---\n---\nBody", 2, "Body"},                        // empty front matter
        {"---\na: ---x\n----\n---\nB", 4, "B"},               // "----" does not close
        {"", 0, ""},
    };
    for (const TCase &C : Cases) {
        // Preset to -1 so that a call that never sets Lines fails every case.
        int Lines = -1;
        QString Rest;
        StripYamlFrontMatter(QString::fromUtf8(C.Text), Lines, Rest);
        EXPECT_EQ(Lines, C.Lines) << C.Text;
        EXPECT_EQ(Rest.toStdString(), std::string(C.Rest)) << C.Text;
    }
}

// Colors are written as six lower-case hex digits, zero-padded, high byte first: 0x0A0B0C becomes
// "#0a0b0c". The dark page's selection tint uses the text color's channels, 0xd4d4d4 being 212
// each, at 0.2 opacity.
TEST(PageColors, HexAndLinks)
{
    EXPECT_EQ(ColorToHtmlHex(0x0A0B0C), QStringLiteral("#0a0b0c"));
    EXPECT_EQ(ColorToHtmlHex(0xFFFFFF), QStringLiteral("#ffffff"));
    int Lines = 0;
    TMarkdownPageColors Dark{0x1e1e1e, 0xd4d4d4, 0x264f78, true};
    const QString Page = BuildMarkdownPreviewPage(QStringLiteral("[a](b)"), Dark, Lines);
    EXPECT_TRUE(Page.contains(QLatin1String("a { color: #4db8ff;")));
    EXPECT_TRUE(Page.contains(QLatin1String("rgba(212,212,212, 0.2)")));
}

// Lines reports how many lines the front matter took: 0 for plain.md, 5 for notes.md. It is preset
// to -1 so that an unset value fails.
TEST_F(Pages, MarkdownGoldenPages)
{
    int Lines = -1;
    const QString Light = BuildMarkdownPreviewPage(ReadUtf8(DataDir + QStringLiteral("plain.md")),
                                                   TMarkdownPageColors{0xffffff, 0x24292e, 0xe8f2fe, false}, Lines);
    EXPECT_EQ(Lines, 0);
    ExpectGolden(QStringLiteral("plain.md.htm"), Light);

    const QString Dark = BuildMarkdownPreviewPage(ReadUtf8(DataDir + QStringLiteral("notes.md")),
                                                  TMarkdownPageColors{0x1e1e1e, 0xd4d4d4, 0x264f78, true}, Lines);
    EXPECT_EQ(Lines, 5);
    // The author's own HTML stays in the local preview.
    EXPECT_TRUE(Dark.contains(QLatin1String("<script>alert")));
    // The first paragraph after the front matter is line 1 of the rendered
    // text: line 6 of the document.
    EXPECT_TRUE(Dark.contains(QLatin1String("<p data-source-line=\"1\">First paragraph")));
    ExpectGolden(QStringLiteral("notes.md.htm"), Dark);
}

// Relation selectors nest their samples: "ul > li.item" puts the li inside a ul inside a ul, and
// "h2 + p" puts an empty h2 before the p. Only the element the selector targets carries "position:
// static". The second page is built with an HTML file as context. Its link to the previewed
// stylesheet is left out, other links are kept, and the stylesheet's text goes into a style
// element just before </head>.
TEST_F(Pages, CssGoldenPages)
{
    const QString Samples = BuildCssPreviewPage(ReadUtf8(DataDir + QStringLiteral("samples.css")), QString(),
                                                DataDir + QStringLiteral("samples.css"));
    EXPECT_TRUE(Samples.contains(QLatin1String(
        "<ul style=\"position: static;\"><ul><li style=\"position: static;\" class=\"item\">ul &gt; li.item</li></ul></ul>")));
    EXPECT_TRUE(Samples.contains(QLatin1String(
        "<h2 style=\"position: static;\"></h2><p style=\"position: static;\">h2 + p</p>")));
    // A group shows each of its selectors under the rule's one anchor.
    EXPECT_TRUE(Samples.contains(QLatin1String(
        "<a name=\"2\"></a><table><tr><td style=\"position: static;\">td</td></tr></table><br style=\"clear: both\">\r\n"
        "<table><tr><th style=\"position: static;\">th</th></tr></table>")));
    EXPECT_TRUE(Samples.contains(QLatin1String(
        "<a name=\"10\"></a><div style=\"position: static;\" class=\"noprint\">.noprint</div>")));
    ExpectGolden(QStringLiteral("samples.css.htm"), Samples);

    const QString Location = BuildCssPreviewPage(ReadUtf8(DataDir + QStringLiteral("location.css")),
                                                 DataDir + QStringLiteral("location.html"),
                                                 DataDir + QStringLiteral("location.css"));
    EXPECT_FALSE(Location.contains(QLatin1String("href=\"location.css\"")));
    EXPECT_TRUE(Location.contains(QLatin1String("href=\"other.css\"")));
    EXPECT_TRUE(Location.contains(QLatin1String(
        "<style type=\"text/css\"><!--\r\nh1 { color: green }\n\r\n--></style></head>")));
    ExpectGolden(QStringLiteral("location.css.htm"), Location);
}

// Every sample ends with a clearing break and CR LF; body and html give that break alone. Table
// cells and options are wrapped in their required parents. A tag name is lower-cased while the
// shown text keeps the selector as written, as in "DIV#m".
TEST(SampleMarkup, LeavesAndRelations)
{
    struct TCase { const char *Selector; const char *Sample; };
    const TCase Cases[] = {
        {"td", "<table><tr><td style=\"position: static;\">td</td></tr></table>"},
        {"th", "<table><tr><th style=\"position: static;\">th</th></tr></table>"},
        {"body", ""},
        {"html", ""},
        {"hr", "<hr style=\"position: static;\">"},
        {".x", "<div style=\"position: static;\" class=\"x\">.x</div>\r\n"},
        {"select", "<select style=\"position: static;\"><option>select</option></select>"},
        {"option", "<select><option style=\"position: static;\">option</option></select>"},
        {"input", "<input value=\"input\" style=\"position: static;\">"},
        {"a", "<a href=\"https://example.com/\" target=\"_blank\" style=\"position: static;\">a</a>"},
        {"DIV#m", "<div style=\"position: static;\" id=\"m\">DIV#m</div>"},
        {"section p", "<section style=\"position: static;\"><p style=\"position: static;\">section p</p></section>"},
    };
    for (const TCase &C : Cases) {
        TCSSSelectorParts Parts;
        const QString Selector = QString::fromUtf8(C.Selector);
        // Parts is filled here and must be ready before BuildSelectorSampleMarkup reads it.
        ParseSelectorParts(Selector, Parts);
        EXPECT_EQ(BuildSelectorSampleMarkup(Selector, Parts, 0).toStdString(),
                  std::string(C.Sample) + "<br style=\"clear: both\">\r\n")
            << C.Selector;
    }
}
