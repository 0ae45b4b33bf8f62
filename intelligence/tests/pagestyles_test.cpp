// The style sheets of a page: linked, imported, indexed and own.
#include "langutil_pagestyles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Creates any missing parent folders first. A failed open returns only from this helper through
// ASSERT_TRUE, and the calling test goes on.
void WriteFile(const QString &Path, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

// Renders each item as Name@file name, so an item from the page's own style blocks, which has an
// empty FilePath, ends in a bare "@".
QStringList ItemNames(const TCSSItems &Items)
{
    QStringList names;
    for (const TCSSItem &i : Items)
        names << i.Name + QLatin1Char('@') + QFileInfo(i.FilePath).fileName();
    return names;
}

// Resets the library hook when the test's scope ends, even after a failed ASSERT returns early, so
// later tests never call this test's lambda.
struct LibHookGuard
{
    ~LibHookGuard() { GetLibItemsCSSHook = nullptr; }
};

} // namespace

TEST(PageStyles, ClassCompletionGathersSheetsInOrder)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("index.html"));
    // Main.css holds .btn twice, once plain and once with :hover. The expected list has one btn,
    // drops p.para for a DIV tag, and keeps div.box and *.any.
    WriteFile(dir.filePath(QStringLiteral("css/Main.css")), ".btn{} div.box{} p.para{} *.any{} .btn:hover{}");
    WriteFile(dir.filePath(QStringLiteral("imp.css")), ".imported{}");
    // The second link differs from the first only in letter case. The expected list holds the
    // Main.css items once.
    const QString html = QStringLiteral(
        "<LINK REL=StyleSheet HREF=\"css/Main.css\">\n<link rel=\"stylesheet\" href=\"css/main.css\">\n"
        "<style>@import url(imp.css);\n.own{} div.box{}</style>");
    WriteFile(doc, html.toUtf8());
    LibHookGuard guard;
    GetLibItemsCSSHook = [](const QString &Text, const QList<TCSSItemType> &Types, TCSSItems &Items, bool, bool) {
        EXPECT_EQ(Text, QStringLiteral("div"));
        EXPECT_EQ(Types, QList<TCSSItemType>({TCSSItemType::citCSSClass}));
        // This BTN is missing from the first expected list, where btn already came from Main.css.
        // In the unsaved case below, Main.css is not read, so BTN appears.
        Items.append({TCSSItemType::citCSSClass, QString(), QStringLiteral("BTN"), QStringLiteral("/lib/x.css"), 3});
        Items.append({TCSSItemType::citCSSClass, QString(), QStringLiteral("fromlib"), QStringLiteral("/lib/x.css"), 4});
        return true;
    };
    TStyleSelectors rules;
    TCSSItems items;
    TStyleSearch search;
    // The tag is passed in upper case as DIV, and the hook still receives div.
    CollectStyleSelectors(html, QStringLiteral("DIV"), doc, rules, search, 1, items, true);
    EXPECT_EQ(ItemNames(items), QStringList({QStringLiteral("btn@Main.css"), QStringLiteral("box@Main.css"),
                                             QStringLiteral("any@Main.css"), QStringLiteral("imported@imp.css"),
                                             QStringLiteral("fromlib@x.css"), QStringLiteral("own@")}));
    EXPECT_TRUE(rules.isEmpty());

    // The rules that apply to <div class="box">.
    search.DoSearch = true;
    search.sClass = QStringLiteral("box");
    CollectStyleSelectors(html, QStringLiteral("div"), doc, rules, search, 1, items, false);
    // With search on and the last argument false, only rules are filled. They are the div.box rule
    // from Main.css, then the one from the style block, which has no file name.
    EXPECT_TRUE(items.isEmpty());
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(QFileInfo(rules[0].FileName).fileName(), QStringLiteral("Main.css"));
    EXPECT_TRUE(rules[1].FileName.isEmpty());

    // An unsaved document gets only its own style blocks.
    CollectStyleSelectors(html, QStringLiteral("div"), QString(), rules, TStyleSearch(), 1, items, true);
    EXPECT_EQ(ItemNames(items), QStringList({QStringLiteral("BTN@x.css"), QStringLiteral("fromlib@x.css"),
                                             QStringLiteral("own@"), QStringLiteral("box@")}));
    // Kinds 0 and 3 give neither items nor rules for this page.
    for (int kind : {0, 3}) {
        CollectStyleSelectors(html, QStringLiteral("div"), doc, rules, search, kind, items, true);
        EXPECT_TRUE(items.isEmpty());
        EXPECT_TRUE(rules.isEmpty());
    }
}

TEST(PageStyles, IdsAndLinksToDevices)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("p.html"));
    WriteFile(doc, "x");
    const QString fifo = dir.filePath(QStringLiteral("fifo.css"));
    // A named pipe, a link to /dev/zero and /dev/zero itself are all linked or imported. The
    // expected list holds only the own block's ids, so none of these is read as a sheet.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.css"))));
    const QString html = QStringLiteral("<link rel=stylesheet href=fifo.css><link rel=stylesheet href=zero.css>"
                                        "<link rel=stylesheet href=/dev/zero><style>@import 'fifo.css';"
                                        "#main{} a#x{}</style>");
    TStyleSelectors rules;
    TCSSItems items;
    // Kind 2 collects ids: #main and a#x both give their names for tag a.
    CollectStyleSelectors(html, QStringLiteral("a"), doc, rules, TStyleSearch(), 2, items, true);
    EXPECT_EQ(ItemNames(items), QStringList({QStringLiteral("main@"), QStringLiteral("x@")}));
}

TEST(PageStyles, CustomPropertyItems)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("a.css"));
    WriteFile(dir.filePath(QStringLiteral("b.css")), ":root{--Imported:1; --main: 2}");
    const QString css = QStringLiteral("@import url(b.css);\n:root { --main: red } a { color: var(--main); x: var(--main) }");
    WriteFile(doc, css.toUtf8());
    LibHookGuard guard;
    GetLibItemsCSSHook = [](const QString &Text, const QList<TCSSItemType> &Types, TCSSItems &Items, bool, bool) {
        // For custom properties the hook receives empty text and only the citCssVar type.
        EXPECT_TRUE(Text.isEmpty());
        EXPECT_EQ(Types, QList<TCSSItemType>({TCSSItemType::citCssVar}));
        Items.append({TCSSItemType::citCssVar, QString(), QStringLiteral("--lib"), QString(), 0});
        Items.append({TCSSItemType::citCssVar, QString(), QStringLiteral("--IMPORTED"), QString(), 0});
        return true;
    };
    TCSSItems items;
    CollectCssVariableItems(css, doc, items);
    // --main from the document itself comes first and hides b.css's --main. The library's
    // --IMPORTED is left out next to --Imported, and --lib is added.
    EXPECT_EQ(ItemNames(items), QStringList({QStringLiteral("--main@"), QStringLiteral("--Imported@b.css"),
                                             QStringLiteral("--lib@")}));
    GetLibItemsCSSHook = nullptr;
    // With no path and no hook, only the document's own declaration remains. The uses of
    // var(--main) add nothing more.
    CollectCssVariableItems(css, QString(), items);
    EXPECT_EQ(ItemNames(items), QStringList({QStringLiteral("--main@")}));
}
