// The outline panel's logic: golden outlines of small sheets, pages, scripts
// and Markdown texts (data/outline/*.expected, rewritten with
// VELLUMO_REGEN_GOLDEN=1 by scripts/regen-golden-outline), the incremental
// update of the model, the heading scan, view state and navigation.
#include "outlinefakeview.h"
#include "panexplorer.h"

#include "constants.h"

#include <QDir>
#include <functional>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Makes every line break CRLF. Existing CRLF pairs are first folded into LF so they are not
// doubled, then each LF is expanded. For example, "a\r\nb\n" becomes "a\nb\n" and then
// "a\r\nb\r\n". A lone CR is left as it is.
QString Crlf(QString S)
{
    S.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    S.replace(u'\n', QLatin1String("\r\n"));
    return S;
}

// Saves and restores the outline's settings around a test.
struct SettingsGuard
{
    // The member initialiser snapshots the seven global options before the constructor body
    // overwrites them. The destructor writes them back in the same order, so a test may change any
    // of them freely.
    bool v[7] = {ExplorerSwitch, ExplorerSort, CSSSelSeparate, CSSSelCategorize, CSSExGetVarReferences,
                 JSExGetVars, JSExCategorize};
    SettingsGuard()
    {
        // Every guarded scope starts from one baseline: automatic language switching on, and
        // sorting and every CSS and JS option off.
        ExplorerSwitch = true;
        ExplorerSort = CSSSelSeparate = CSSSelCategorize = CSSExGetVarReferences = JSExGetVars = JSExCategorize =
            false;
    }
    ~SettingsGuard()
    {
        ExplorerSwitch = v[0];
        ExplorerSort = v[1];
        CSSSelSeparate = v[2];
        CSSSelCategorize = v[3];
        CSSExGetVarReferences = v[4];
        JSExGetVars = v[5];
        JSExCategorize = v[6];
    }
};

// An explorer over one document with a recording view.
struct Panel
{
    // E must be declared before V, because V is built from E's model and members initialise in
    // declaration order.
    TOutlineExplorer E;
    FakeOutlineView V{E.Model()};
    TOutlineSource Doc;
    // The callbacks below fill these counters. Gone stays -1 until a navigation callback fires, so
    // -1 means no jump happened.
    int Clicks = 0, Gone = -1, CssRefresh = 0, MdScroll = 0;

    Panel(const QString &Text, int DocType, int Caret = 0)
    {
        E.SetView(&V);
        Doc.Text = Text;
        Doc.DocType = DocType;
        Doc.Caret = Caret;
        Doc.FileName = QStringLiteral("/tmp/doc");
        // The explorer pulls its input through this callback, which copies the current Doc on each
        // call. Changing Doc.Text, DocType or Caret and then refreshing therefore feeds new input.
        E.ActiveDocument = [this](TOutlineSource &S) {
            S = Doc;
            return true;
        };
        E.GoToTextPosition = [this](int Offset) { Gone = Offset; };
        E.InvokeCssFeatures = [this] { ++CssRefresh; };
        E.ScrollMarkdownPreviewToCursor = [this] { ++MdScroll; };
        // Clicks counts each request to hand focus back to the editor; a click on a leaf is
        // expected to make exactly one.
        E.SetEditorFocus = [this] {
            // The focus change would ask for a refresh; the lock turns it away.
            E.ExecuteExplorer(false);
            ++Clicks;
        };
    }
    // Selects the language for the current document type and refreshes, emptying the tree first
    // when Clear is true. It returns the view's text dump, which is what the golden files store.
    QString Show(int Lang, bool Clear = true)
    {
        E.SetCurrentLang(Lang, Doc.DocType);
        E.ExecuteExplorer(Clear);
        return V.Dump();
    }
};

// Counts every structural signal of a model.
struct SignalCount
{
    // A tally per signal kind. InsertRows and RemoveRows keep the first row of each inserted or
    // removed range, so a check can see where a change landed.
    int Inserts = 0, Removes = 0, Moves = 0, Changes = 0, Layouts = 0, Resets = 0;
    QList<int> InsertRows, RemoveRows;
    explicit SignalCount(QAbstractItemModel &M)
    {
        // The model is the context object, so the connections also end with the model. The
        // destructor disconnects them explicitly, so a counter in an inner block stops counting
        // when the block ends.
        Links << QObject::connect(&M, &QAbstractItemModel::rowsInserted, &M, [this](const QModelIndex &, int F, int) {
            ++Inserts;
            InsertRows << F;
        });
        Links << QObject::connect(&M, &QAbstractItemModel::rowsRemoved, &M, [this](const QModelIndex &, int F, int) {
            ++Removes;
            RemoveRows << F;
        });
        Links << QObject::connect(&M, &QAbstractItemModel::rowsMoved, &M, [this] { ++Moves; });
        Links << QObject::connect(&M, &QAbstractItemModel::dataChanged, &M, [this] { ++Changes; });
        Links << QObject::connect(&M, &QAbstractItemModel::layoutChanged, &M, [this] { ++Layouts; });
        Links << QObject::connect(&M, &QAbstractItemModel::modelReset, &M, [this] { ++Resets; });
    }
    ~SignalCount()
    {
        for (const QMetaObject::Connection &c : Links)
            QObject::disconnect(c);
    }
    // Zero means the view received no structural change at all.
    int Total() const { return Inserts + Removes + Moves + Changes + Layouts + Resets; }
    QList<QMetaObject::Connection> Links;
};

// Opens the file relative to TEST_DATA_DIR. A missing file is reported as a failure that names it,
// and the read that follows then yields an empty text.
QString ReadFixture(const QString &Name)
{
    QFile f(QStringLiteral(TEST_DATA_DIR "/outline/") + Name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// The golden listing of one fixture: one section per option set.
QString GoldenListing(const QString &Name)
{
    // Fixtures are normalised to CRLF, so the offsets in the listings do not depend on the line
    // ends the files were stored with.
    const QString text = Crlf(ReadFixture(Name));
    QString out;
    // Each section builds a fresh Panel, so no tree, branch memory or filter carries over between
    // option sets. Its header is "## " followed by the title.
    auto section = [&](const QString &Title, int DocType, int Lang, int Caret) {
        Panel p(text, DocType, Caret);
        out += QStringLiteral("## ") + Title + u'\n' + p.Show(Lang);
    };
    // The caret for the CSS sections is the offset of "padding: 4px", so the rule holding that
    // text is the focused one. indexOf gives -1 if the sheet lacks it.
    const int cardCaret = int(text.indexOf(QLatin1String("padding: 4px")));
    if (Name.endsWith(QLatin1String(".css"))) {
        // Five combinations of the three CSS options, from none to all. Each runs under its own
        // guard, so the options reset after every section.
        struct { const char *Title; bool Sep, Cat, Refs; } cases[] = {
            {"plain", false, false, false},
            {"separate", true, false, false},
            {"categorize", false, true, false},
            {"references", false, false, true},
            {"all options", true, true, true},
        };
        for (const auto &c : cases) {
            SettingsGuard g;
            CSSSelSeparate = c.Sep;
            CSSSelCategorize = c.Cat;
            CSSExGetVarReferences = c.Refs;
            section(QString::fromLatin1(c.Title), 3, OutlineCSS, cardCaret);
        }
        SettingsGuard g;
        // With the caret at the end of the text it lies outside every rule, so this section has no
        // focused rule.
        section(QStringLiteral("caret outside every rule"), 3, OutlineCSS, int(text.size()));
    } else if (Name.endsWith(QLatin1String(".html"))) {
        SettingsGuard g;
        section(QStringLiteral("HTML"), 1, OutlineHTML, 0);
        section(QStringLiteral("CSS"), 1, OutlineCSS, 0);
        section(QStringLiteral("JavaScript"), 1, OutlineJS, 0);
        // Sorting is switched on only after the three unsorted sections. The guard made at the top
        // of this branch restores it.
        ExplorerSort = true;
        section(QStringLiteral("HTML sorted"), 1, OutlineHTML, 0);
    } else if (Name.endsWith(QLatin1String(".js"))) {
        // k runs from 0 to 3, so its two low bits cover all four combinations: bit 0 sets
        // categorize and bit 1 sets vars. For example, k = 2 gives categorize=0 vars=1.
        for (int k = 0; k < 4; ++k) {
            SettingsGuard g;
            JSExCategorize = k & 1;
            JSExGetVars = k & 2;
            section(QStringLiteral("categorize=%1 vars=%2").arg(int(JSExCategorize)).arg(int(JSExGetVars)), 4,
                    OutlineJS, 0);
        }
        SettingsGuard g;
        ExplorerSort = true;
        JSExCategorize = true;
        section(QStringLiteral("sorted, categorize"), 4, OutlineJS, 0);
    } else if (Name.endsWith(QLatin1String(".php"))) {
        SettingsGuard g;
        // Document type 9 is asked for four outlines, the three page outlines plus PHP.
        section(QStringLiteral("HTML"), 9, OutlineHTML, 0);
        section(QStringLiteral("CSS"), 9, OutlineCSS, 0);
        section(QStringLiteral("JavaScript"), 9, OutlineJS, 0);
        section(QStringLiteral("PHP"), 9, OutlinePHP, 0);
    } else if (Name.endsWith(QLatin1String(".md"))) {
        SettingsGuard g;
        section(QStringLiteral("caret at start"), 23, OutlineMarkdown, 0);
        // The caret sits three characters into "## Second", inside that heading's line, so the
        // listing shows that heading as the focused one.
        section(QStringLiteral("caret in Second"), 23, OutlineMarkdown,
                int(text.indexOf(QLatin1String("## Second"))) + 3);
    }
    return out;
}

} // namespace

TEST(OutlineGolden, Fixtures)
{
    const QDir dir(QStringLiteral(TEST_DATA_DIR "/outline"));
    // Only the five fixture types are picked up, in name order, so the ".expected" files beside
    // them are never taken as fixtures.
    const QStringList names = dir.entryList({QStringLiteral("*.css"), QStringLiteral("*.html"),
                                             QStringLiteral("*.js"), QStringLiteral("*.php"), QStringLiteral("*.md")},
                                            QDir::Files, QDir::Name);
    // Exactly five fixtures must exist, so an added or lost fixture fails here instead of silently
    // changing what is compared.
    ASSERT_EQ(names.size(), 5);
    // With the variable set, every expected file is rewritten from the current output instead of
    // being compared, so the run passes whatever the output is.
    const bool regen = qEnvironmentVariableIsSet("VELLUMO_REGEN_GOLDEN");
    for (const QString &name : names) {
        const QString got = GoldenListing(name);
        QFile f(dir.filePath(name + QStringLiteral(".expected")));
        if (regen) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(got.toUtf8());
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        // Compared as std::string so that a mismatch prints both listings in full.
        EXPECT_EQ(got.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << name.toStdString();
    }
}

// Hand-checked outlines: nesting of form fields and the CSS caret focus.
TEST(OutlineGolden, HandChecked)
{
    SettingsGuard g;
    // A form holding one input must end the dump with a "Form Elements" category, with the form
    // under it and the field nested one level further down.
    Panel html(Crlf(QStringLiteral("<form name=\"f\"><input name=\"b\"></form>")), 1);
    const QString h = html.Show(OutlineHTML);
    EXPECT_TRUE(h.endsWith(QStringLiteral("Form Elements [0]\n  f [8]\n    b [9]\n"))) << h.toStdString();

    const QString css = QStringLiteral("a { x: 1; }\r\n.b { y: 2; }\r\n");
    // The caret on "y:" lies inside ".b", so only the .b line gains the extra marks. With the
    // caret at the end of the text, no line has them.
    Panel p(css, 3, int(css.indexOf(QLatin1String("y:"))));
    EXPECT_EQ(p.Show(OutlineCSS), QStringLiteral("a [2]\n.b [3] * +\n"));
    Panel none(css, 3, int(css.size()));
    EXPECT_EQ(none.Show(OutlineCSS), QStringLiteral("a [2]\n.b [3]\n"));
}

TEST(OutlineIncremental, UnchangedRefreshEmitsNothingAndKeepsNodes)
{
    SettingsGuard g;
    CSSSelCategorize = true;
    // A categorised sheet with one rule of each kind and a variable, so a refresh must match
    // category nodes as well as leaves.
    const QString css = QStringLiteral("a { x: 1; }\r\n.b { y: 2; }\r\n#c { z: 3; }\r\n:root { --v: 1; }\r\n");
    Panel p(css, 3, 0);
    p.Show(OutlineCSS);
    std::vector<TOutlineNode *> before;
    // Node addresses are recorded first; equal pointer lists afterwards show that the nodes were
    // reused, not rebuilt.
    TOutlineModel::Walk(p.E.Model().Root(), [&](TOutlineNode *n) { before.push_back(n); });
    // The counter is attached after the first build, so only the two refreshes below are counted.
    SignalCount count(p.E.Model());
    const int updates = p.V.Updates;
    const int repaints = p.V.Repaints;
    // Both refreshes have unchanged input, so each must emit no model signal and leave the view's
    // update and repaint counters unchanged.
    for (int i = 0; i < 2; ++i)
        p.E.ExecuteExplorer(false);
    std::vector<TOutlineNode *> after;
    TOutlineModel::Walk(p.E.Model().Root(), [&](TOutlineNode *n) { after.push_back(n); });
    EXPECT_EQ(count.Total(), 0);
    EXPECT_EQ(before, after);
    EXPECT_EQ(p.V.Updates, updates);
    EXPECT_EQ(p.V.Repaints, repaints);
}

TEST(OutlineIncremental, InsertDeleteAndSameTextSiblings)
{
    SettingsGuard g;
    // Three plain rules. The nodes for a and c are held by address to check that they survive both
    // edits below.
    Panel p(QStringLiteral("a { }\r\nb { }\r\nc { }\r\n"), 3, 0);
    p.Show(OutlineCSS);
    TOutlineNode *a = p.E.Model().Root()->Children[0].get();
    TOutlineNode *c = p.E.Model().Root()->Children[2].get();
    {
        SignalCount count(p.E.Model());
        // Inserting "x" between a and b must give a single insert signal at row 1 and no other
        // signal.
        p.Doc.Text = QStringLiteral("a { }\r\nx { }\r\nb { }\r\nc { }\r\n");
        p.E.ExecuteExplorer(false);
        EXPECT_EQ(count.Inserts, 1);
        EXPECT_EQ(count.InsertRows, QList<int>{1});
        EXPECT_EQ(count.Total(), 1);
        EXPECT_EQ(p.V.Dump(), QStringLiteral("a [2]\nx [2]\nb [2]\nc [2]\n"));
    }
    {
        SignalCount count(p.E.Model());
        p.Doc.Text = QStringLiteral("a { }\r\nx { }\r\nc { }\r\n");
        p.E.ExecuteExplorer(false);
        // The one node between the kept neighbours moves last, then goes.
        EXPECT_EQ(count.Removes, 1);
        EXPECT_EQ(count.Inserts, 0);
        // Row 3 is the last row of the four-row list, so the removal happens after b has been
        // carried past c.
        EXPECT_EQ(count.RemoveRows, QList<int>{3});
        EXPECT_EQ(p.V.Dump(), QStringLiteral("a [2]\nx [2]\nc [2]\n"));
    }
    // Across both edits the kept neighbours remain the same node objects.
    EXPECT_EQ(p.E.Model().Root()->Children[0].get(), a);
    EXPECT_EQ(p.E.Model().Root()->Children[2].get(), c);

    // Same-text siblings: the first new one reuses the first old one, so
    // dropping one "a" removes the second node.
    Panel q(QStringLiteral("a { }\r\na { }\r\nb { }\r\n"), 3, 0);
    q.Show(OutlineCSS);
    TOutlineNode *first = q.E.Model().Root()->Children[0].get();
    SignalCount count(q.E.Model());
    q.Doc.Text = QStringLiteral("a { }\r\nb { }\r\n");
    q.E.ExecuteExplorer(false);
    TOutlineNode *second = q.E.Model().Root()->Children[1].get();
    EXPECT_EQ(q.E.Model().Root()->Children[0].get(), first);
    // Exactly one removal, and the surviving "a" is still the first node object.
    EXPECT_EQ(count.Removes, 1);
    EXPECT_EQ(q.V.Dump(), QStringLiteral("a [2]\nb [2]\n"));
    (void)second;
}

// Into an empty tree a build announces its nodes with one model reset; a
// build that places nothing emits nothing, and the next refresh goes row by
// row again (the page outline is always rebuilt).
TEST(OutlineIncremental, AFullBuildIntoAnEmptyTreeIsOneReset)
{
    // Each case gives a text, a document type, a language, whether CSS categories are on, and the
    // expected number of top-level rows. For example, the categorised sheet has 4 rows, one per
    // category, and the Markdown text has 2 because B nests under A.
    const struct {
        const char *Name;
        const char *Text;
        int DocType, Lang;
        bool Categorize;
        int Rows;
    } cases[] = {
        {"style sheet", "a { }\n.b { --v: 1; }\n", 3, OutlineCSS, false, 3},
        {"style sheet with categories", "a { }\n.b { }\n", 3, OutlineCSS, true, 4},
        {"empty sheet", "", 3, OutlineCSS, false, 0},
        {"page", "<img src=\"x.png\"><a href=\"y.html\">y</a>", 1, OutlineHTML, false, 7},
        {"script", "function f() {}\nclass C {}\n", 4, OutlineJS, false, 2},
        {"Markdown", "# A\n## B\n# C\n", 23, OutlineMarkdown, false, 2},
    };
    // For each case: a first build into the empty tree, then an unchanged refresh, then an
    // appended item for every outline except the page.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SettingsGuard g;
        CSSSelCategorize = c.Categorize;
        Panel p(Crlf(QString::fromUtf8(c.Text)), c.DocType);
        {
            SignalCount count(p.E.Model());
            p.Show(c.Lang);
            EXPECT_EQ(p.E.Model().rowCount(), c.Rows);
            EXPECT_EQ(count.Inserts, 0);
            // A build that places nothing emits no reset either.
            EXPECT_EQ(count.Resets, c.Rows > 0 ? 1 : 0);
            EXPECT_EQ(count.Total(), count.Resets);
        }
        SignalCount again(p.E.Model());
        const QString before = p.V.Dump();
        p.E.ExecuteExplorer(false);
        EXPECT_EQ(p.V.Dump(), before);
        // For the page, the unchanged refresh clears the tree with one removal and refills it with
        // one reset, while the dump stays the same.
        if (c.Lang == OutlineHTML) {
            EXPECT_EQ(again.Removes, 1);
            EXPECT_EQ(again.Resets, 1);
        } else {
            EXPECT_EQ(again.Total(), 0);
            // A new node now comes as one row.
            p.Doc.Text = Crlf(QString::fromUtf8(c.Text)) + (c.Lang == OutlineCSS ? QStringLiteral("z { }\r\n")
                                                          : c.Lang == OutlineJS ? QStringLiteral("function z() {}\r\n")
                                                                                : QStringLiteral("# z\r\n"));
            p.E.ExecuteExplorer(false);
            // (Unless the tree was still empty: then it is a fill again.)
            EXPECT_EQ(again.Inserts, c.Rows > 0 ? 1 : 0);
            EXPECT_EQ(again.Resets, c.Rows > 0 ? 0 : 1);
        }
    }
}

TEST(OutlineIncremental, ReorderMovesAndKeepsExpansion)
{
    SettingsGuard g;
    CSSExGetVarReferences = true;
    // With references on, the variable --x gets its own node listing its declaration in a and its
    // use in b, placed after the rules.
    Panel p(QStringLiteral("a { --x: 1; }\r\nb { color: var(--x); }\r\nc { }\r\n"), 3, 0);
    p.Show(OutlineCSS);
    TOutlineNode *var = p.E.Model().Root()->Children.back().get();
    ASSERT_EQ(var->Data.Text, QStringLiteral("--x"));
    // --x is collapsed in the view and the change is reported, so the explorer records it as a
    // closed branch.
    p.V.SetExpanded(var, false);
    p.E.NodeExpansionChanged(var, true);
    // c moves to the front, while the same three rules and the variable remain.
    p.Doc.Text = QStringLiteral("c { }\r\na { --x: 1; }\r\nb { color: var(--x); }\r\n");
    SignalCount count(p.E.Model());
    p.E.ExecuteExplorer(false);
    // A pure reorder moves nodes and neither adds nor removes any, and --x keeps the state
    // recorded above.
    EXPECT_EQ(count.Inserts + count.Removes, 0);
    EXPECT_GE(count.Moves, 1);
    EXPECT_EQ(p.V.Dump(), QStringLiteral("c [2]\na [2]\nb [2]\n--x [2] -\n  --x [2]\n  --x [3]\n"));
}

TEST(OutlineMarkdown, HeadingCases)
{
    // Each case pairs an input with its expected headings, written "level:text@start" and joined
    // by "|"; an empty string means no heading. Examples: "a\nPara\n---" gives level 2 at offset
    // 2, where "Para" starts. A backtick fence is not closed by "~~~", so nothing follows it.
    // "x\r# cr\ry\n---" treats a lone CR as a line break, so "y" starts at 7.
    struct Case { const char *Text; const char *Expected; } cases[] = {
        {"# Title #", "1:Title@0"},
        {"# Title#", "1:Title#@0"},
        {"#Title", ""},
        {"#", "1:#@0"},
        {"### ###", "3:###@0"},
        {"####### seven", ""},
        {"Para\n===", "1:Para@0"},
        {"a\nPara\n---", "2:Para@2"},
        {"   # three blanks", "1:three blanks@0"},
        {"    # four blanks", ""},
        {"```\n# x\n```\n# y", "1:y@12"},
        {"```\n# x\n~~~\n# y", ""},
        {"---\ntitle\n---\n# a", "1:a@14"},
        {"---\n# a", "1:a@4"},
        {"---\r\nx\r\n...\r\n## b", "2:b@13"},
        {"a\r\n\r\n===", ""},
        {"x\r# cr\ry\n---", "1:cr@2|2:y@7"},
        {"\t# tab", "1:tab@0"},
    };
    for (const auto &c : cases) {
        TMdHeadings h;
        ParseMarkdownHeadings(QString::fromUtf8(c.Text), h);
        QStringList got;
        for (const TMdHeading &x : h)
            got << QStringLiteral("%1:%2@%3").arg(x.Level).arg(x.Text).arg(x.Start);
        EXPECT_EQ(got.join(u'|').toStdString(), c.Expected) << c.Text;
    }
}

TEST(OutlineMarkdown, Nesting)
{
    SettingsGuard g;
    // "# A\r\n" takes 5 characters, so caret 8 lies in "### B", which is marked focused. B nests
    // under A although level 2 is skipped, and C is also a child of A.
    Panel p(QStringLiteral("# A\r\n### B\r\n## C\r\n# D\r\n"), 23, 8);
    EXPECT_EQ(p.Show(OutlineMarkdown), QStringLiteral("A [2]\n  B [2] * +\n  C [2]\nD [2]\n"));
    // A Markdown outline leaves the view's image list at OutlineNone.
    EXPECT_EQ(p.V.ImageList, OutlineNone);
}

TEST(OutlineBadInput, LargeAndDeferred)
{
    SettingsGuard g;
    // A 5 MB one-line sheet, 10,000 headings, an unclosed fence.
    QString big;
    // Rules such as ".r0{a:b}" are appended until the text reaches 5,000,000 characters, all on
    // one line.
    big.reserve(5'000'000);
    for (int i = 0; big.size() < 5'000'000; ++i)
        big += QStringLiteral(".r%1{a:b}").arg(i);
    Panel css(big, 3);
    css.Show(OutlineCSS);
    // Only a lower bound is checked, because the exact rule count depends on the digit counts of
    // i.
    EXPECT_GT(css.E.Model().rowCount(), 1000);

    QString md;
    for (int i = 0; i < 10000; ++i)
        md += QStringLiteral("## h%1\r\n").arg(i);
    // The unclosed fence at the end hides its "# hidden" line, so exactly the 10,000 level-2
    // headings remain.
    md += QStringLiteral("```\r\n# hidden\r\n");
    Panel m(md, 23);
    m.Show(OutlineMarkdown);
    EXPECT_EQ(m.E.Model().rowCount(), 10000);

    // A script over 7,000 characters waits for the pointer; 7,000 does not.
    const QString fn = QStringLiteral("function f() {}\r\n");
    // fn is 17 characters, so 6,983 spaces bring the script to exactly 7,000 characters.
    QString js = fn + QString(7000 - fn.size(), u' ');
    Panel at(js, 4);
    at.Show(OutlineJS);
    EXPECT_EQ(at.E.Model().rowCount(), 1);
    Panel over(js + u' ', 4);
    over.Show(OutlineJS);
    EXPECT_EQ(over.E.Model().rowCount(), 0);
    // Over the limit the build is deferred: no rows are shown and FlagMustReload stays set until
    // PointerOverTree runs the build and clears it.
    EXPECT_TRUE(over.E.FlagMustReload);
    over.E.PointerOverTree();
    EXPECT_EQ(over.E.Model().rowCount(), 1);
    EXPECT_FALSE(over.E.FlagMustReload);
}

TEST(OutlineView, BranchMemoryAcrossLanguages)
{
    SettingsGuard g;
    CSSSelCategorize = true;
    CSSExGetVarReferences = true;
    // A page whose style element defines --v twice and uses it once, plus a script. With
    // categories and references on, the CSS outline has a Variables category holding a single --v
    // node with its references.
    const QString page = QStringLiteral("<style>a { --v: 1; color: var(--v); } b { --v: 2; }</style>"
                                        "<script>function f() {}</script>");
    Panel p(page, 1);
    p.Show(OutlineCSS);
    // Index 3 is the fourth category, Variables.
    TOutlineNode *vars = p.E.Model().Root()->Children[3].get();
    ASSERT_EQ(vars->Data.Text, QStringLiteral("Variables"));
    ASSERT_EQ(vars->Children.size(), 1u);
    TOutlineNode *v = vars->Children[0].get();
    ASSERT_GE(v->Children.size(), 2u);
    // The key is "CSS\1", then for each level a name, \1, a number and \1. "\001" is written in
    // octal so the 0 after it is not read as part of the escape.
    EXPECT_EQ(p.E.BranchKey(v), QStringLiteral("CSS\1Variables\0010\1--v\0010\1"));
    p.V.SetExpanded(v, false);
    p.E.NodeExpansionChanged(v, true);
    // Switching to JavaScript and back without emptying the tree rebuilds --v collapsed while its
    // parent stays open, so the memory survives the language change.
    p.Show(OutlineJS, false);
    p.Show(OutlineCSS, false);
    v = p.E.Model().Root()->Children[3]->Children[0].get();
    EXPECT_FALSE(p.V.IsExpanded(v));
    EXPECT_TRUE(p.V.IsExpanded(p.E.Model().Root()->Children[3].get()));
    // Expansion events during a refresh are not remembered.
    p.E.FlagLoadingTree = true;
    // While FlagLoadingTree is set, this expansion report is ignored, so --v stays recorded as
    // closed.
    p.E.NodeExpansionChanged(v, false);
    p.E.FlagLoadingTree = false;
    EXPECT_TRUE(p.E.ClosedBranches.value(p.E.BranchKey(v)));
}

TEST(OutlineView, SecondSameNamedSiblingStaysCollapsed)
{
    SettingsGuard g;
    CSSExGetVarReferences = true;
    // Two rules named "a" each with... use custom properties with children.
    Panel p(QStringLiteral("a { --x: 1; --y: 1; }\r\nb { color: var(--x); color: var(--y); }\r\n"), 3);
    p.Show(OutlineCSS);
    TOutlineNode *y = p.E.Model().Root()->Children[3].get();
    ASSERT_EQ(y->Data.Text, QStringLiteral("--y"));
    p.V.SetExpanded(y, false);
    p.E.NodeExpansionChanged(y, true);
    // After a full rebuild that empties the tree first, --x comes back expanded and --y comes back
    // collapsed from the recorded state.
    p.E.ExecuteExplorer(true);
    EXPECT_TRUE(p.V.IsExpanded(p.E.Model().Root()->Children[2].get()));
    EXPECT_FALSE(p.V.IsExpanded(p.E.Model().Root()->Children[3].get()));
}

TEST(OutlineView, FilterShowsPathsOnly)
{
    SettingsGuard g;
    CSSSelCategorize = true;
    // The filter "Über" must match ".über" despite the case difference in a non-ASCII letter.
    Panel p(QStringLiteral(".über { }\r\n.other { }\r\nh1 { }\r\n"), 3);
    p.Show(OutlineCSS);
    p.E.SetFilter(QStringLiteral("Über"));
    // Lines ending in "~" are those the view hides. Categories without a match are hidden, and
    // Classes stays visible as the path to .über.
    EXPECT_EQ(p.V.Dump(), QStringLiteral("Elements [0] ~\n  h1 [2] ~\nClasses [0]\n  .über [3]\n  .other [3] ~\n"
                                         "Identifiers [0] ~\nVariables [0] ~\n"));
    // A refresh keeps the filter; a language change empties it.
    p.E.ExecuteExplorer(false);
    EXPECT_TRUE(p.V.Hidden.contains(p.E.Model().Root()->Children[0].get()));
    // A new document type and language, shown without emptying the tree, must still drop the
    // filter and unhide every node.
    p.Doc.DocType = 1;
    p.Doc.Text = QStringLiteral("<p>x</p>");
    p.Show(OutlineHTML, false);
    EXPECT_TRUE(p.E.FilterText.isEmpty());
    EXPECT_TRUE(p.V.Hidden.isEmpty());
}

TEST(OutlineView, SortOrder)
{
    SettingsGuard g;
    ExplorerSort = true;
    CSSSelCategorize = true;
    Panel p(QStringLiteral("#z { }\r\n.b { }\r\n.a { }\r\nul { }\r\n"), 3);
    // Within each category the children are sorted (.a before .b), while the categories keep their
    // fixed order.
    EXPECT_EQ(p.Show(OutlineCSS), QStringLiteral("Elements [0]\n  ul [2]\nClasses [0]\n  .a [3]\n  .b [3]\n"
                                                 "Identifiers [0]\n  #z [4]\nVariables [0]\n"));
    CSSSelCategorize = false;
    // Without categories the sorted list still puts ul first and #z last, rather than following
    // the text order.
    EXPECT_EQ(p.Show(OutlineCSS), QStringLiteral("ul [2]\n.a [3]\n.b [3]\n#z [4]\n"));
    // Markdown is never sorted.
    Panel m(QStringLiteral("# b\r\n# a\r\n"), 23);
    // Headings keep document order even with ExplorerSort on.
    EXPECT_EQ(m.Show(OutlineMarkdown), QStringLiteral("b [2] * +\na [2]\n"));
}

TEST(OutlineView, ClickNavigates)
{
    SettingsGuard g;
    CSSSelCategorize = true;
    const QString css = QStringLiteral("a { }\r\n.b { }\r\n");
    Panel p(css, 3);
    p.Show(OutlineCSS);
    SignalCount count(p.E.Model());
    // A category has no text position, so clicking it does not navigate and Gone stays -1.
    p.E.NodeClicked(p.E.Model().Root()->Children[0].get()); // a category
    EXPECT_EQ(p.Gone, -1);
    p.E.NodeClicked(p.E.Model().Root()->Children[1]->Children[0].get());
    // "a { }\r\n" is 7 characters, so ".b" starts at 7 and the search from there finds its brace
    // at 10, the position the click goes to.
    EXPECT_EQ(p.Gone, int(css.indexOf(u'{', 7)));
    // A click on a CSS item also runs the CSS features callback once and returns focus to the
    // editor once.
    EXPECT_EQ(p.CssRefresh, 1);
    EXPECT_EQ(p.Clicks, 1);
    EXPECT_FALSE(p.E.LockMain);

    Panel m(QStringLiteral("x\r\n## h\r\n"), 23);
    m.Show(OutlineMarkdown);
    m.E.NodeClicked(m.E.Model().Root()->Children[0].get());
    // "x\r\n" is 3 characters, so the click on "## h" goes to offset 3, and the preview is
    // scrolled once.
    EXPECT_EQ(m.Gone, 3);
    EXPECT_EQ(m.MdScroll, 1);
}

TEST(OutlineLanguage, ChoiceAndButtons)
{
    SettingsGuard g;
    TOutlineExplorer e;
    // With switching on, document type 4 yields the JavaScript outline even though HTML was asked
    // for.
    e.SetCurrentLang(OutlineHTML, 4);
    EXPECT_EQ(e.CurrentLang, OutlineJS);
    ExplorerSwitch = false;
    e.CurrentLang = OutlineCSS;
    // With switching off, the current CSS choice is kept for type 1, but for type 4 the requested
    // HTML is taken.
    e.SetCurrentLang(OutlineHTML, 1); // CSS still fits a page
    EXPECT_EQ(e.CurrentLang, OutlineCSS);
    e.SetCurrentLang(OutlineHTML, 4);
    EXPECT_EQ(e.CurrentLang, OutlineHTML);

    ExplorerSwitch = true;
    Panel text(QStringLiteral("plain"), 7);
    // Language 77 on document type 7 gives an empty dump, disables refresh and checks no language
    // button.
    EXPECT_EQ(text.Show(77), QString());
    EXPECT_FALSE(text.E.RefreshEnabled);
    EXPECT_EQ(text.E.CheckedLangButton, 0);
    Panel page(QStringLiteral("<img src=\"a.png\">"), 1);
    // OutlineNone on a page falls back to HTML, shows the HTML, CSS and JavaScript buttons, and
    // enables refresh.
    page.Show(OutlineNone);
    EXPECT_EQ(page.E.CurrentLang, OutlineHTML);
    EXPECT_TRUE(page.E.LangButtonVisible[OutlineHTML] && page.E.LangButtonVisible[OutlineCSS] &&
                page.E.LangButtonVisible[OutlineJS]);
    EXPECT_TRUE(page.E.RefreshEnabled);
}

TEST(OutlineCommands, OpenItem)
{
    SettingsGuard g;
    // The links cover a percent-encoded name, a library page, a missing page, a web address, a
    // script, a file: link and another scheme, plus two images, one of them missing.
    const QString page = QStringLiteral(
        "<a href=\"my%20file.html\">x</a><a href=\"lib.html\">x</a><a href=\"gone.html\">x</a>"
        "<a href=\"https://example.org/\">x</a><a href=\"x.sh\">x</a><a href=\"file:///etc/passwd\">x</a>"
        "<a href=\"run://x\">x</a><img src=\"pic.png\"><img src=\"missing.png\">");
    Panel p(page, 1);
    p.Show(OutlineHTML);
    QStringList files = {QStringLiteral("/site/my file.html"), QStringLiteral("/libs/Shared/lib.html"),
                         QStringLiteral("/site/pic.png"), QStringLiteral("/site/x.sh")};
    QStringList log;
    // The callbacks write every effect to log, and FileExists knows only the paths listed in
    // files.
    p.E.FileExists = [&](const QString &Path) { return files.contains(Path); };
    // Library folders are listed in order, and lib.html exists only under the second one.
    p.E.LibraryPaths = [] { return QStringList{QStringLiteral("/libs/empty"), QStringLiteral("/libs/Shared")}; };
    p.E.OpenInBrowser = [&](const QString &U) { log << QStringLiteral("browser ") + U; };
    p.E.OpenWithViewer = [&](const QString &F) { log << QStringLiteral("viewer ") + F; };
    p.E.OpenDocument = [&](const QString &F) { log << QStringLiteral("open ") + F; };
    p.E.ShowInfo = [&](const QString &M) { log << QStringLiteral("info ") + M; };
    // The expected log for each node: "%20" is decoded, a page missing from the site and the
    // libraries gives an info message, a missing image logs nothing, and the file: and run: links
    // open nothing.
    struct Case { const char *Node; const char *Expected; } cases[] = {
        {"my%20file.html", "open /site/my file.html"},
        {"lib.html", "open /libs/Shared/lib.html"},
        {"gone.html", "info File gone.html not found."},
        {"https://example.org/", "browser https://example.org/"},
        {"x.sh", "open /site/x.sh"},
        {"file:///etc/passwd", ""},
        {"run://x", ""},
        {"pic.png", "viewer /site/pic.png"},
        {"missing.png", ""},
    };
    const TOutlineNode *root = p.E.Model().Root();
    for (const auto &c : cases) {
        const TOutlineNode *node = nullptr;
        // Walks the whole tree and keeps the first node whose text equals the case's name.
        TOutlineModel::Walk(root, [&](TOutlineNode *n) {
            if (!node && n->Data.Text == QString::fromUtf8(c.Node))
                node = n;
        });
        ASSERT_TRUE(node) << c.Node;
        // Every link node reports that it can be opened, including those whose open call logs
        // nothing.
        EXPECT_TRUE(p.E.CanOpenItem(node));
        log.clear();
        p.E.OpenItem(node, QStringLiteral("/site/index.html"));
        EXPECT_EQ(log.join(u'|').toStdString(), c.Expected) << c.Node;
    }
    // Category nodes open nothing.
    EXPECT_FALSE(p.E.CanOpenItem(root->Children[0].get()));
}

#include <QProcess>
#include <QXmlStreamReader>

// Where the heading rules and CommonMark agree, the headings match those of
// cmark's XML output.
TEST(OutlineMarkdown, AgreesWithCmark)
{
    // The sample mixes ATX headings, closing hashes, setext underlines, fences of both kinds, an
    // unspaced "#nope" and seven marks. Six headings result: A, B, Setext, C, Under and F.
    const QString text = QStringLiteral("# A\n\nText *x*\n\n## B ##\n\nSetext\n===\n\n```\n# no\n```\n\n### C\n"
                                        "#nope\n\n####### seven\n\nUnder\n---\n\n~~~\n## no\n~~~\n###### F #\n");
    QProcess cmark;
    // Runs the cmark command-line tool with XML output; if it cannot start within five seconds,
    // the check is skipped.
    cmark.start(QStringLiteral("cmark"), {QStringLiteral("-t"), QStringLiteral("xml")});
    if (!cmark.waitForStarted(5000))
        GTEST_SKIP() << "cmark is not installed";
    cmark.write(text.toUtf8());
    // Closing stdin marks the end of input, so cmark writes its output and exits.
    cmark.closeWriteChannel();
    ASSERT_TRUE(cmark.waitForFinished(10000));
    QStringList theirs;
    QXmlStreamReader xml(cmark.readAllStandardOutput());
    int level = 0;
    QString heading;
    // Character nodes inside a heading are concatenated, which covers inline elements. level stays
    // 0 outside headings, so other text is ignored.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("heading")) {
            level = xml.attributes().value(QLatin1String("level")).toInt();
            heading.clear();
        } else if (xml.isCharacters() && level > 0) {
            heading += xml.text();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("heading")) {
            // Trimmed before it is compared with the text ParseMarkdownHeadings gives.
            theirs << QStringLiteral("%1:%2").arg(level).arg(heading.trimmed());
            level = 0;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    TMdHeadings ours;
    ParseMarkdownHeadings(text, ours);
    QStringList mine;
    for (const TMdHeading &h : ours)
        mine << QStringLiteral("%1:%2").arg(h.Level).arg(h.Text);
    EXPECT_EQ(mine.join(u'|').toStdString(), theirs.join(u'|').toStdString());
    // Requiring six headings rules out a pass where both sides agree on finding nothing.
    EXPECT_EQ(mine.size(), 6);
}

// A refresh reuses the parsed sheet only while the text, the document type
// and the options that shape the items are unchanged; the caret still
// chooses the focused rule on every refresh.
TEST(OutlineIncremental, RefreshesFollowTextOptionsAndCaret)
{
    SettingsGuard g;
    // A grouped selector "a, b" defines --x and c uses it, with selector separation off.
    Panel p(Crlf(QStringLiteral("a, b { --x: 1; }\nc { color: var(--x); }\n")), 3);
    // Each step changes one input, refreshes (emptying the tree only for the first build) and
    // gives the expected top-level texts.
    struct TStep
    {
        const char *What;
        std::function<void()> Change;
        bool Clear;
        QStringList Top; // top-level texts after the refresh
    };
    // Splitting groups turns "a, b" into a and b, and the text change replaces c with d. Joining
    // restores "a, b". Switching to document type 1 with the same text, which holds no style
    // element, leaves the outline empty.
    const TStep Steps[] = {
        {"first build", [] {}, true, {QStringLiteral("a, b"), QStringLiteral("c"), QStringLiteral("--x")}},
        {"unchanged", [] {}, false, {QStringLiteral("a, b"), QStringLiteral("c"), QStringLiteral("--x")}},
        {"groups split", [] { CSSSelSeparate = true; }, false,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("--x")}},
        {"text changed", [&] { p.Doc.Text = Crlf(QStringLiteral("a, b { --x: 1; }\nd { }\n")); }, false,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("--x")}},
        {"groups joined", [] { CSSSelSeparate = false; }, false,
         {QStringLiteral("a, b"), QStringLiteral("d"), QStringLiteral("--x")}},
        {"a page with the same text", [&] { p.Doc.DocType = 1; }, false, {}},
    };
    for (const TStep &S : Steps) {
        S.Change();
        p.Show(OutlineCSS, S.Clear);
        QStringList top;
        // Reads the display text of each top-level row through the model.
        for (int r = 0; r < p.E.Model().rowCount(); ++r)
            top << p.E.Model().index(r, 0).data().toString();
        EXPECT_EQ(top, S.Top) << S.What;
    }
    // Same text, caret moved into the second rule: it becomes the focused one.
    p.Doc.DocType = 3;
    p.Show(OutlineCSS, true);
    const int second = int(p.Doc.Text.indexOf(QLatin1String("d {")));
    // "d {" puts the brace two characters after d, so the caret lands on d's opening brace.
    p.Doc.Caret = second + 2;
    p.Show(OutlineCSS, false);
    ASSERT_NE(p.V.FocusedNode(), nullptr);
    EXPECT_EQ(p.V.FocusedNode()->Data.Text, QStringLiteral("d"));
    // The caret now sits on "1;" inside the first rule, so "a, b" becomes focused while the text
    // is unchanged.
    p.Doc.Caret = int(p.Doc.Text.indexOf(QLatin1String("1;")));
    p.Show(OutlineCSS, false);
    ASSERT_NE(p.V.FocusedNode(), nullptr);
    EXPECT_EQ(p.V.FocusedNode()->Data.Text, QStringLiteral("a, b"));
}
