// CSS items of a sheet, @import rules and the link tags of a page.
#include "langutil_cssitems.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The ASSERT only returns from this helper. The QFile closes when it goes out of scope, so the
// data is written before the sheet is read.
void WriteFile(const QString &Path, const QByteArray &Data)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

// One "kind name (context)" entry per item. Anything that is neither a class nor an id is shown as
// "var".
QString Describe(const TCSSItems &Items)
{
    QStringList rows;
    for (const TCSSItem &i : Items) {
        const char *kind = i.ItemType == TCSSItemType::citCSSClass ? "class"
                           : i.ItemType == TCSSItemType::citCSSId  ? "id"
                                                                    : "var";
        rows << QStringLiteral("%1 %2 (%3)").arg(QLatin1String(kind), i.Name, i.ContextElement);
    }
    return rows.join(QLatin1String("; "));
}

} // namespace

// ContextElement is the tag of the same compound selector: "div.a" gives "div", while ".d" after a
// blank gives an empty context. "a[href$='.pdf']" must not yield a class "pdf", the class inside
// ":not()" is left out, and "37.5em" in a media condition is no class. Each custom property
// definition and reference is one item.
TEST(CssItems, ExtractedFromASheetFile)
{
    QTemporaryDir dir;
    struct
    {
        const char *Css;
        const char *Expected;
    } cases[] = {
        {"div.a.b#c, p .d:hover .e {}", "class a (div); class b (div); id c (div); class d (); class e ()"},
        {"*.x {} a[href$='.pdf'].y {}", "class x (); class y (a)"},
        {":root { --v: 1 } a { color: var(--v); margin: var(--v) }", "var --v (); var --v (); var --v ()"},
        {"li:not(.skip) > .k::before {}", "class k ()"},
        {"@media (min-width: 37.5em) { .m {} }", "class m ()"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("s%1.css").arg(++n));
        WriteFile(path, c.Css);
        TCSSItems items;
        ExtractCSSItems(path, items, true);
        EXPECT_EQ(Describe(items), QLatin1String(c.Expected)) << c.Css;
        for (const TCSSItem &i : items)
            EXPECT_EQ(i.FilePath, path);
    }
    // The missing file, an empty path and a "//server/share" path must add nothing, even though
    // all three calls collect into one list.
    TCSSItems items;
    ExtractCSSItems(dir.filePath(QStringLiteral("missing.css")), items, true);
    ExtractCSSItems(QString(), items, true);
    ExtractCSSItems(QStringLiteral("//server/share/a.css"), items, true);
    EXPECT_TRUE(items.isEmpty());
}

// Reading a fifo with no writer would block, and /dev/zero never ends. The big file is made by
// resize, one byte past DocumentFileSizeLimit. The directory is also included. For each path
// ReadDocumentFile must return empty, and ExtractCSSItems must add no item.
TEST(CssItems, DevicesFifosAndHugeFilesAreNotRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.css"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = dir.filePath(QStringLiteral("zero.css"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString big = dir.filePath(QStringLiteral("big.css"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(DocumentFileSizeLimit + 1));
    }
    for (const QString &path : {fifo, zeroLink, big, QStringLiteral("/dev/zero"), dir.path()}) {
        EXPECT_TRUE(ReadDocumentFile(path).isEmpty()) << qPrintable(path);
        TCSSItems items;
        ExtractCSSItems(path, items, true);
        EXPECT_TRUE(items.isEmpty());
    }
}

TEST(CssItems, ImportRules)
{
    struct
    {
        QString Text;
        QString Url;
        QString Rule;
    } cases[] = {
        {QStringLiteral("@import url('b.css');\na{}"), QStringLiteral("b.css"), QStringLiteral("@import url('b.css');")},
        {QStringLiteral("@import \"c.css\" screen;"), QStringLiteral("c.css"), QStringLiteral("@import \"c.css\" screen;")},
        {QStringLiteral("@import  url(d.css)\nx"), QStringLiteral("d.css"), QStringLiteral("@import  url(d.css)\n")},
        {QStringLiteral("@import 'e.css';"), QStringLiteral("e.css"), QStringLiteral("@import 'e.css';")},
    };
    // The search starts at position 1 and returns a 1-based start. The rule runs through its ';',
    // or through the line break when there is no ';': "@import  url(d.css)\n".
    for (const auto &c : cases) {
        int start = 0, length = 0;
        QString url;
        FindImportRule(c.Text, start, length, url, 1, false);
        EXPECT_EQ(url, c.Url) << qPrintable(c.Text);
        EXPECT_EQ(c.Text.mid(start - 1, length), c.Rule) << qPrintable(c.Text);
    }
    int start = 0, length = 0;
    QString url;
    // With the last argument true, a bare "@import" gives start 0. The same rule inside "<style>"
    // is found at 8, the '@' after the seven characters of "<style>".
    FindImportRule(QStringLiteral("@import url(a.css);"), start, length, url, 1, true);
    EXPECT_EQ(start, 0);
    FindImportRule(QStringLiteral("<style>@import url(a.css);</style>"), start, length, url, 1, true);
    EXPECT_EQ(start, 8);
    EXPECT_EQ(url, QStringLiteral("a.css"));
}

TEST(CssItems, StylesheetReferenceKeepsPathCaseAndFindsLinksInAnyCase)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("index.html"));
    const QString sheet = dir.filePath(QStringLiteral("css/Site.css"));
    const QString page = QStringLiteral("<LINK REL=StyleSheet HREF=\"css/Site.css\">\n<link rel=stylesheet href=css/site.css>");
    int length = 0, start = 0;
    // Tag and attribute names match in any case. The first tag, <LINK REL=StyleSheet
    // HREF="css/Site.css">, spans 41 characters from position 1. The second tag begins after that
    // tag and its newline, at 43. The file path is compared with its case, so "css/SITE.css"
    // matches neither link.
    ASSERT_TRUE(FindStylesheetReference(page, doc, sheet, length, start));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(length, 41);
    // "css/site.css" is another file on Linux.
    ASSERT_TRUE(FindStylesheetReference(page, doc, dir.filePath(QStringLiteral("css/site.css")), length, start));
    EXPECT_EQ(start, 43);
    EXPECT_FALSE(FindStylesheetReference(page, doc, dir.filePath(QStringLiteral("css/SITE.css")), length, start));
    const QString imported = QStringLiteral("<style>\n@import url(\"css/Site.css\");\n</style>");
    // "<style>\n" takes 8 characters, so the @import rule that names the sheet is found at 9.
    ASSERT_TRUE(FindStylesheetReference(imported, doc, sheet, length, start));
    EXPECT_EQ(start, 9);
}
