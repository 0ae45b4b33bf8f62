// The Inspector's rows from the definition files, the editors and list
// entries, shorthand values spread and joined, and the values written.
#include "inspector.h"

#include "datafile.h"
#include "programfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

namespace {

// Creates the parent folders of Path (everything before its last '/'), then writes Bytes over any
// earlier content. ASSERT_TRUE returns only from this helper, so the calling test goes on after a
// failed open.
void WriteText(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(Path.section(u'/', 0, -2));
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// An inspector over a data folder (the program's when empty).
struct TInspectorFixture
{
    // An empty Folder means the program's own data folder. Sort is declared before Core, so it is
    // initialised first.
    explicit TInspectorFixture(const QString &Folder = QString(), bool SortOn = false)
        : Sort(SortOn), Core(Environment(Folder.isEmpty() ? ProgramDataFolder() : Folder))
    {
    }

    // Gives every callback the inspector asks for a fixed answer, so hints and captions in the
    // tests are predictable. Selector names are "lead" and "note" for Kind 1 and "main" for any
    // other kind.
    TInspector::TEnvironment Environment(const QString &Folder)
    {
        TInspector::TEnvironment e;
        e.DataFolder = Folder;
        e.CssProfile = [] { return QStringLiteral("CSS Actual"); };
        e.DoctypeName = [] { return QStringLiteral("HTML 5"); };
        // Captures this, so a change to the fixture's Sort flag is seen at the next load.
        e.Sort = [this] { return Sort; };
        e.UpperCaseAttributes = [] { return false; };
        e.FontNames = [] { return QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Serif")}; };
        e.SelectorNames = [](const QString &, int Kind) {
            return Kind == 1 ? QStringList{QStringLiteral("lead"), QStringLiteral("note")}
                             : QStringList{QStringLiteral("main")};
        };
        return e;
    }

    // Walks the rows in grid order and returns the first non-category row with the caption, or -1.
    // A Parent of -2 means any parent; any other value picks out a part under that shorthand.
    int Find(const QString &Caption, int Parent = -2) const
    {
        const auto &rows = Core.Rows();
        for (int r : Core.GridOrder())
            if (!rows[r].Category && rows[r].Caption == Caption &&
                (Parent == -2 || rows[r].Parent == Parent))
                return r;
        return -1;
    }
    // The property's own row, not a part of a shorthand.
    int FindProperty(const QString &Caption) const
    {
        const auto &rows = Core.Rows();
        // A property row either has a negative Parent or sits under a category row. A shorthand
        // part's parent is its shorthand, so parts are skipped.
        for (int r : Core.GridOrder())
            if (!rows[r].Category && rows[r].Caption == Caption &&
                (rows[r].Parent < 0 || rows[rows[r].Parent].Category))
                return r;
        return -1;
    }
    // Precondition: a property row with this caption exists.
    const TInspectorRow &Row(const QString &Caption) const { return Core.Rows()[FindProperty(Caption)]; }
    // A missing shorthand or part gives "<no row>", so a failed lookup shows in the comparison
    // rather than passing as an empty value.
    QString Part(const QString &Shorthand, const QString &Caption) const
    {
        const int p = FindProperty(Shorthand);
        const int r = p < 0 ? -1 : Find(Caption, p);
        return r < 0 ? QStringLiteral("<no row>") : Core.Rows()[r].Value;
    }

    // Read through the environment's Sort callback.
    bool Sort;
    TInspector Core;
};

} // namespace

// ---------------------------------------------------------------------------
// Rows from small definition files

class InspectorRows : public ::testing::Test
{
protected:
    // Writes a small profile and compatibility file into the temporary folder. The profile has
    // five properties, two of them with vendor prefixes, plus two unit lists, three groups and a
    // type alias. border-radius has a sub2 without a comma, and margin is <mixed> with two parts.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        WriteText(Dir.filePath(QStringLiteral("cssdefs/CSS Actual.ini")),
                  "[%properties]\n-webkit-border-radius\n-moz-tab-size\ncolor\nborder-radius\nmargin\n"
                  "[%units]\n<length>=px|em\n<time>=s|ms\n"
                  "[%groups]\ncolor=CSS Color\nbox=CSS Box\nbackgrounds=CSS Backgrounds\n"
                  "[%types]\n<length-percentage>=<length>|<percentage>\n"
                  "[-webkit-border-radius]\nvalue=<length-percentage>\ngroup=backgrounds\n"
                  "[-moz-tab-size]\nvalue=<length>\ngroup=box\n"
                  "[color]\nvalue=<color>|currentColor\ngroup=color\n"
                  "[border-radius]\nvalue=<mixed>|<length-percentage>\n"
                  "sub1=border-top-left-radius,<length-percentage>\nsub2=broken\n"
                  "sub3=border-bottom-right-radius,<length-percentage>\ngroup=backgrounds\n"
                  "[margin]\nvalue=<mixed>|<length-percentage>|auto\nsub1=margin-top,<length-percentage>|auto\n"
                  "sub2=margin-right,<length-percentage>|auto\ngroup=box\n");
        // Entries are keyed by unprefixed names, and the vendor rows below are judged by them.
        // margin's IE value "@" is not a number.
        WriteText(Dir.filePath(QStringLiteral("cssdefs/compat.ini")),
                  "[border-radius]\nCH=4\nIE=9\nFF=4\nSF=5\niP=4.2\nOP=10.5\n"
                  "[tab-size]\nCH=21\nIE=0\nFF=91\nSF=7\niP=7\nOP=15\n"
                  "[margin]\nCH=1\nIE=@\nFF=1\nSF=1\niP=1\nOP=3.5\n");
    }
    // Removed with its content when the test ends.
    QTemporaryDir Dir;
};

TEST_F(InspectorRows, GroupsPropertiesAndShorthandPartsFromTheDefinitions)
{
    TInspectorFixture f(Dir.path());
    f.Core.LoadInspector(QString(), 3, QString());
    const auto &rows = f.Core.Rows();
    // Three categories in file order, then the properties under them; the
    // outdated vendor name is left out, the one still needed stays.
    ASSERT_EQ(f.Core.TopRows().size(), 3u);
    // A category row takes an internal name built from its group key and the group's title as
    // caption.
    EXPECT_EQ(rows[f.Core.TopRows()[0]].Name, QStringLiteral("InspectorGroup_color"));
    EXPECT_EQ(rows[f.Core.TopRows()[0]].Caption, QStringLiteral("CSS Color"));
    EXPECT_EQ(f.Find(QStringLiteral("-webkit-border-radius")), -1);
    const int tab = f.Find(QStringLiteral("-moz-tab-size"));
    ASSERT_GE(tab, 0);
    EXPECT_TRUE(rows[tab].Vendor);
    // -moz-tab-size sits under the category of its group=box line.
    EXPECT_EQ(rows[rows[tab].Parent].Caption, QStringLiteral("CSS Box"));
    // A "sub" without a comma is skipped, the numbering goes on past it.
    const int radius = f.Find(QStringLiteral("border-radius"));
    ASSERT_GE(radius, 0);
    ASSERT_EQ(rows[radius].Children.size(), 2u);
    EXPECT_EQ(rows[rows[radius].Children[1]].Caption, QStringLiteral("border-bottom-right-radius"));
    // Kinds drops the <mixed> marker and keeps the rest of the value.
    EXPECT_EQ(rows[radius].Kinds, QStringLiteral("<length-percentage>"));
    EXPECT_FALSE(rows[radius].Expanded);
    // A property whose value lists <color> is marked as a colour row.
    EXPECT_TRUE(rows[f.Find(QStringLiteral("color"))].Color);
    // Each [%units] line lands in its own slot: <length> in 1 and <time> in 2.
    EXPECT_EQ(f.Core.NumberTypes[1].Typestr, QStringLiteral("px|em"));
    EXPECT_EQ(f.Core.NumberTypes[2].Typestr, QStringLiteral("s|ms"));
    // Nothing is expanded on a first load, since no captions were remembered.
    for (int r : f.Core.TopRows())
        EXPECT_FALSE(rows[r].Expanded);
}

TEST_F(InspectorRows, SortPutsPropertiesInFileOrderWithoutCategories)
{
    // The second argument switches the sort on.
    TInspectorFixture f(Dir.path(), true);
    f.Core.LoadInspector(QString(), 3, QString());
    QStringList top;
    for (int r : f.Core.TopRows())
        top << f.Core.Rows()[r].Caption;
    // With the sort on, there are no categories. The properties stand at the top in file order,
    // and the outdated vendor name is still left out.
    EXPECT_EQ(top, (QStringList{QStringLiteral("-moz-tab-size"), QStringLiteral("color"),
                                QStringLiteral("border-radius"), QStringLiteral("margin")}));
}

TEST_F(InspectorRows, WithoutTheCompatibilityFileNoVendorNameIsSkippedAndNoStripShows)
{
    // Without compat.ini nothing counts as outdated, so -webkit-border-radius comes back.
    QFile::remove(Dir.filePath(QStringLiteral("cssdefs/compat.ini")));
    TInspectorFixture f(Dir.path());
    f.Core.TryLoadCSS(QStringLiteral("a { color: red }"), 5, false);
    EXPECT_GE(f.Find(QStringLiteral("-webkit-border-radius")), 0);
    // The compatibility panel stays hidden while the toolbar shows.
    EXPECT_FALSE(f.Core.PanelCSSVisible);
    EXPECT_TRUE(f.Core.ToolbarVisible);
}

TEST_F(InspectorRows, MissingDefinitionFilesGiveNoRows)
{
    // A folder without definitions loads no rows for either a rule or a tag, yet the tag load
    // still sets the title.
    QTemporaryDir empty;
    TInspectorFixture f(empty.path());
    f.Core.TryLoadCSS(QStringLiteral("a { color: red }"), 5, false);
    EXPECT_EQ(f.Core.CurrentType, 3);
    EXPECT_TRUE(f.Core.Rows().empty());
    f.Core.LoadInspector(QStringLiteral("a"), 1, QString());
    EXPECT_TRUE(f.Core.Rows().empty());
    EXPECT_EQ(f.Core.TitleText, QStringLiteral(" HTML a"));
}

TEST_F(InspectorRows, ExpandedGroupsStayExpandedAtTheNextLoad)
{
    TInspectorFixture f(Dir.path());
    f.Core.LoadInspector(QString(), 3, QString());
    // RememberExpanded stores the captions of expanded categories, and ClearInspector drops the
    // rows. The next load reopens each category whose caption was remembered.
    f.Core.SetExpanded(f.Core.TopRows()[1], true);
    f.Core.RememberExpanded();
    EXPECT_EQ(f.Core.FExpandedItems, QStringList{QStringLiteral("CSS Box")});
    f.Core.ClearInspector();
    f.Core.LoadInspector(QString(), 3, QString());
    EXPECT_FALSE(f.Core.Rows()[f.Core.TopRows()[0]].Expanded);
    EXPECT_TRUE(f.Core.Rows()[f.Core.TopRows()[1]].Expanded);
}

TEST_F(InspectorRows, CompatibilityOfTheFocusedPropertyOrOfItsShorthand)
{
    TInspectorFixture f(Dir.path());
    // Position 5 falls inside the rule's block.
    f.Core.TryLoadCSS(QStringLiteral("a { margin: 0 }"), 5, false);
    const int margin = f.Find(QStringLiteral("margin"));
    // Focusing a part of margin shows margin's entry in the file's key order (CH, IE, FF, SF, iP,
    // OP), including the non-numeric "@", and marks the status.
    f.Core.SetFocusedRow(f.Core.Rows()[margin].Children[0]);
    EXPECT_TRUE(f.Core.StatusMarked);
    EXPECT_EQ(QStringList(f.Core.csstatus.begin(), f.Core.csstatus.end()),
              (QStringList{"1", "@", "1", "1", "1", "3.5"}));
    // A category row has no entry and clears the mark.
    f.Core.SetFocusedRow(f.Core.TopRows()[0]);
    EXPECT_FALSE(f.Core.StatusMarked);
    // Unknown to the file: every browser "0".
    f.Core.SetFocusedRow(f.Find(QStringLiteral("color")));
    EXPECT_EQ(f.Core.csstatus[0], QStringLiteral("0"));
}

// ---------------------------------------------------------------------------
// Loads and fills over the program's definitions

TEST(InspectorLoads, SameKindKeepsRowsAndRefillsOnlyChangedValues)
{
    TInspectorFixture f;
    int resets = 0;
    QList<int> changed;
    // BeginReset counts full rebuilds, and ValueChanged records each row whose value was refilled.
    f.Core.View.BeginReset = [&resets] { ++resets; };
    f.Core.View.ValueChanged = [&changed](int Row) { changed << Row; };
    const QString sheet = QStringLiteral("a { color: red; margin: 0 }\nb { color: red; margin: 1px }\n");
    // Position 6 falls on "color" in the first rule, which both fills the values and gives that
    // declaration the focus.
    f.Core.TryLoadCSS(sheet, 6, false);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(f.Row(QStringLiteral("color")).Value, QStringLiteral("red"));
    EXPECT_EQ(f.Core.FocusedRow(), f.Find(QStringLiteral("color")));
    changed.clear();
    // Adding 4 to the index of 'b' lands on "color" in the second rule. The rows stay, and only
    // the values that differ are refilled.
    f.Core.TryLoadCSS(sheet, int(sheet.indexOf(u'b')) + 4, false);
    EXPECT_EQ(resets, 1);
    // margin and its four parts changed; color did not.
    EXPECT_FALSE(changed.contains(f.Find(QStringLiteral("color"))));
    EXPECT_TRUE(changed.contains(f.Find(QStringLiteral("margin"))));
    EXPECT_EQ(f.Part(QStringLiteral("margin"), QStringLiteral("margin-top")), QStringLiteral("1px"));
    // A tag rebuilds the rows.
    f.Core.View.BeginReset = [&resets] { ++resets; };
    // Loading a tag replaces the CSS rows, so a second reset is counted.
    f.Core.LoadInspector(QStringLiteral("a"), 1, QString());
    EXPECT_EQ(resets, 2);
}

TEST(InspectorLoads, PropertyDeclaredTwiceShowsTheFirstAndTheSecondFocusesNothing)
{
    TInspectorFixture f;
    const QString rule = QStringLiteral("a { color: red; color: blue }");
    // Of two declarations of one property, the first supplies the row's value.
    f.Core.TryLoadCSS(rule, 6, false);
    EXPECT_EQ(f.Row(QStringLiteral("color")).Value, QStringLiteral("red"));
    const int focused = f.Core.FocusedRow();
    // A position on the second declaration leaves both the value and the focus as they were.
    f.Core.TryLoadCSS(rule, int(rule.indexOf(QStringLiteral("blue"))), false);
    EXPECT_EQ(f.Row(QStringLiteral("color")).Value, QStringLiteral("red"));
    EXPECT_EQ(f.Core.FocusedRow(), focused);
}

TEST(InspectorLoads, ShorthandInTheLastRowGetsItsPartsFilled)
{
    TInspectorFixture f(QString(), true);
    f.Core.TryLoadCSS(QStringLiteral("a { margin: 1px 2px }"), 5, false);
    // With the sort on the last property of the file stands last; the fill
    // reaches the parts of whatever shorthand ends the grid.
    const std::vector<int> order = f.Core.GridOrder();
    // After the loop this holds the last row with children in grid order.
    int lastShorthand = -1;
    for (int r : order)
        if (!f.Core.Rows()[r].Children.empty())
            lastShorthand = r;
    ASSERT_GE(lastShorthand, 0);
    EXPECT_EQ(f.Part(QStringLiteral("margin"), QStringLiteral("margin-right")), QStringLiteral("2px"));
    // Give the grid's last shorthand a value: its parts fill too.
    const QString name = f.Core.Rows()[lastShorthand].Caption;
    // FillValues takes "name=value" strings; only this shorthand is given a value.
    f.Core.FillValues({name + QStringLiteral("=initial")}, QString(), QString());
    const int firstPart = f.Core.Rows()[lastShorthand].Children.front();
    // A single keyword such as "initial" is given to the first part as it stands.
    EXPECT_EQ(f.Core.Rows()[firstPart].Value, QStringLiteral("initial")) << name.toStdString();
}

TEST(InspectorLoads, HostileInputLeavesThePanelWorking)
{
    TInspectorFixture f;
    QString many = QStringLiteral("a {");
    // Five thousand declarations of margin-left: the first one, "0px", is shown, and the property
    // after them still loads.
    for (int i = 0; i < 5000; ++i)
        many += QStringLiteral(" margin-left: %1px;").arg(i);
    many += QStringLiteral(" color: red }");
    f.Core.TryLoadCSS(many, 5, false);
    EXPECT_EQ(f.Row(QStringLiteral("margin-left")).Value, QStringLiteral("0px"));
    EXPECT_EQ(f.Row(QStringLiteral("color")).Value, QStringLiteral("red"));

    QString line;
    line.reserve(1 << 20);
    while (line.size() < (1 << 20))
        line += QStringLiteral(".c%1{color:#%2;padding:1px 2px}").arg(line.size()).arg(line.size() % 999, 3, 10, QLatin1Char('0'));
    // Five characters from the end lands on the space inside the last rule's padding value.
    f.Core.TryLoadCSS(line, int(line.size()) - 5, false);
    EXPECT_EQ(f.Part(QStringLiteral("padding"), QStringLiteral("padding-right")), QStringLiteral("2px"));

    // An unclosed "url(" runs to the end of the block: the grid hides and
    // keeps its rows; the next rule shows again.
    const size_t rows = f.Core.Rows().size();
    // The stored row count is compared after the unclosed url( hides the grid, to show the rows
    // were kept.
    f.Core.TryLoadCSS(QStringLiteral("a { background: url(x.png no-repeat }"), 5, false);
    EXPECT_FALSE(f.Core.GridVisible);
    EXPECT_EQ(f.Core.Rows().size(), rows);
    f.Core.TryLoadCSS(QStringLiteral("a { color: blue }"), 5, false);
    EXPECT_TRUE(f.Core.GridVisible);
    EXPECT_EQ(f.Row(QStringLiteral("color")).Value, QStringLiteral("blue"));
    // Spread, the unclosed group is one word.
    std::vector<TShorthandPart> parts = {{QStringLiteral("background-image"), QStringLiteral("<imageurl>"), {}},
                                         {QStringLiteral("background-repeat"), QStringLiteral("no-repeat"), {}}};
    // Words are matched to parts by kind, not position. The url comes last in the value but fills
    // the first part.
    EXPECT_TRUE(SpreadShorthand(QStringLiteral("background"), QStringLiteral("no-repeat url(x.png"), parts,
                                f.Core.NumberTypes));
    EXPECT_EQ(parts[0].Value, QStringLiteral("url(x.png"));
    EXPECT_EQ(parts[1].Value, QStringLiteral("no-repeat"));
}

TEST(InspectorLoads, TagRowsFromTheDoctypeWithEventsLast)
{
    TInspectorFixture f;
    // The attribute rows come from the doctype the environment names.
    f.Core.LoadInspector(QStringLiteral("a"), 1, QString());
    EXPECT_EQ(f.Core.TitleText, QStringLiteral(" HTML a"));
    EXPECT_TRUE(f.Core.TitleVisible);
    const auto &rows = f.Core.Rows();
    ASSERT_GE(f.Find(QStringLiteral("href")), 0);
    // The attribute's kind chooses the editor: href gets a file or URL picker and target a list.
    EXPECT_EQ(f.Row(QStringLiteral("href")).Editor, TInspectorEditor::FileUrl);
    EXPECT_EQ(f.Row(QStringLiteral("target")).Editor, TInspectorEditor::List);
    // Class and id hints come from SelectorNames with Kind 1 and with the other kind.
    EXPECT_EQ(f.Row(QStringLiteral("class")).Hint, QStringLiteral("lead|note"));
    EXPECT_EQ(f.Row(QStringLiteral("id")).Hint, QStringLiteral("main"));
    // Every event attribute after every other one.
    bool seenEvent = false;
    for (int r : f.Core.TopRows()) {
        const bool event = rows[r].Caption.startsWith(QLatin1String("on"));
        EXPECT_FALSE(seenEvent && !event) << rows[r].Caption.toStdString();
        seenEvent = seenEvent || event;
        // Captions carry no comma.
        EXPECT_FALSE(rows[r].Caption.contains(u',')) << rows[r].Caption.toStdString();
    }
    EXPECT_TRUE(seenEvent);
    // Attribute names match regardless of case, so "HREF=x" fills href.
    f.Core.FillValues({QStringLiteral("HREF=x"), QStringLiteral("target=_blank")}, QString(), QString());
    EXPECT_EQ(f.Row(QStringLiteral("href")).Value, QStringLiteral("x"));
    EXPECT_EQ(f.Row(QStringLiteral("target")).Value, QStringLiteral("_blank"));
    // A tag of a thousand attributes.
    QStringList params;
    for (int i = 0; i < 1000; ++i)
        params << QStringLiteral("data-%1=%1").arg(i);
    params << QStringLiteral("title=t");
    // A later fill replaces the earlier values. href, absent from this list, is emptied, and title
    // is still found after a thousand unknown data- attributes.
    f.Core.FillValues(params, QString(), QString());
    EXPECT_EQ(f.Row(QStringLiteral("title")).Value, QStringLiteral("t"));
    EXPECT_EQ(f.Row(QStringLiteral("href")).Value, QString());
}

// ---------------------------------------------------------------------------
// Editors and list entries

TEST(InspectorEditors, KindsChooseTheEditorAndTheHint)
{
    using E = TInspectorEditor;
    const TNumberTypes types = DefaultNumberTypes();
    // Kind 1 gives class names and any other kind gives id names, as in the fixture.
    const auto selectors = [](int Kind) { return Kind == 1 ? QStringList{"a", "b"} : QStringList{"top"}; };
    const auto fonts = [] { return QStringList{"Serif", "Mono"}; };
    // Each row holds the raw kinds, their resolved form, whether the row is CSS, and the editor
    // and hint expected. <font> shows what the CSS flag does: a CSS row gets the font-family
    // editor, and an HTML row gets a list of the font names. <event>, <boolean> and <string> get
    // editors without a hint.
    const struct
    {
        const char *Kinds, *Resolved;
        bool Css;
        E Editor;
        const char *Hint;
    } table[] = {
        {"<length>|auto", "<length>|auto", true, E::List, "<length>|auto"},
        {"x", "", false, E::List, ""},
        {"<length>", "<length>", true, E::List, "<length>"},
        {"<url>", "<url>", false, E::FileUrl, "<url>"},
        {"<imageurl>", "<imageurl>", true, E::ImageUrl, "<imageurl>"},
        {"<color>", "<color>", true, E::Color, "<color>"},
        {"<font>", "<font>", true, E::FontFamily, "<font>"},
        {"<font>", "<font>", false, E::List, "Serif|Mono"},
        {"<text-shadow>", "<text-shadow>", true, E::TextShadow, "<text-shadow>"},
        {"<box-shadow>", "<box-shadow>", true, E::BoxShadow, "<box-shadow>"},
        {"<gradient>", "<gradient>", true, E::Gradient, "<gradient>"},
        {"<event>", "<event>", false, E::Text, ""},
        {"<boolean>", "<boolean>", false, E::CheckBox, ""},
        {"<style>", "<style>", false, E::StyleAttribute, "<style>"},
        {"<class>", "<class>", false, E::List, "a|b"},
        {"<id>", "<id>", false, E::List, "top"},
        {"<string>", "<string>", true, E::Text, ""},
    };
    for (const auto &row : table) {
        const TInspectorEditorChoice c = ChooseInspectorEditor(QString::fromLatin1(row.Kinds),
                                                               QString::fromLatin1(row.Resolved), row.Css, types,
                                                               selectors, fonts);
        EXPECT_EQ(c.Editor, row.Editor) << row.Kinds << " css " << row.Css;
        EXPECT_EQ(c.Hint, QString::fromLatin1(row.Hint)) << row.Kinds << " css " << row.Css;
    }
}

TEST(InspectorEditors, ListEntriesAndWhatChoosingThemDoes)
{
    const TNumberTypes types = DefaultNumberTypes();
    // Each kind becomes a menu entry in list order. Keywords and "a&b" stay as written, and
    // <string> and <ident> give no entry.
    EXPECT_EQ(InspectorListEntries(QStringLiteral("<length>|auto|<string>|<color>|<url>|<imageurl>|<text-shadow>|"
                                                  "<box-shadow>|<gradient>|<percentage>|<flex>|<ident>|a&b"),
                                   types),
              (QStringList{"Length...", "auto", "Select Color...", "Select File...", "Select Image...",
                           "Text Shadow...", "Box Shadow...", "Gradient...", "Percentage...", "Flex factor...",
                           "a&b"}));
    EXPECT_TRUE(InspectorListEntries(QString(), types).isEmpty());
    // Choosing an entry says what to open. For number entries, number receives the slot in types:
    // 0 for Number, 1 for Length and 8 for Flex factor. Every other entry writes -1.
    const struct
    {
        const char *Entry;
        TListChoice Choice;
        int Number;
    } table[] = {
        {"Select Color...", TListChoice::Color, -1}, {"Select File...", TListChoice::File, -1},
        {"Select Image...", TListChoice::Image, -1}, {"Text Shadow...", TListChoice::TextShadow, -1},
        {"Box Shadow...", TListChoice::BoxShadow, -1}, {"Gradient...", TListChoice::Gradient, -1},
        {"Percentage...", TListChoice::Percentage, -1}, {"Number...", TListChoice::Number, 0},
        {"Length...", TListChoice::Number, 1},        {"Flex factor...", TListChoice::Number, 8},
        {"auto", TListChoice::Value, -1},
    };
    for (const auto &row : table) {
        // Starting at 99 shows that the call writes number in every case.
        int number = 99;
        EXPECT_EQ(InspectorListChoice(QString::fromLatin1(row.Entry), types, number), row.Choice) << row.Entry;
        EXPECT_EQ(number, row.Number) << row.Entry;
    }
}

TEST(InspectorEditors, ALengthAndAKeywordRowOffersBoth)
{
    TInspectorFixture f;
    // A property on the program's definitions whose kinds mix a length and keywords keeps a List
    // editor offering both.
    f.Core.LoadInspector(QString(), 3, QString());
    const TInspectorRow &width = f.Row(QStringLiteral("column-rule-width"));
    EXPECT_EQ(width.Editor, TInspectorEditor::List);
    const QStringList entries = InspectorListEntries(width.Hint, f.Core.NumberTypes);
    EXPECT_TRUE(entries.contains(QStringLiteral("Length..."))) << width.Hint.toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("thin"))) << width.Hint.toStdString();
    int number = -1;
    ASSERT_EQ(InspectorListChoice(QStringLiteral("Length..."), f.Core.NumberTypes, number), TListChoice::Number);
    // The slot returned for "Length..." lists px among its units.
    EXPECT_TRUE(f.Core.NumberTypes[number].Typestr.split(u'|').contains(QStringLiteral("px")));
}

// ---------------------------------------------------------------------------
// Shorthands

TEST(InspectorShorthands, WordKinds)
{
    // The unit lists are set here, so the kinds below do not depend on the data files.
    TNumberTypes types = DefaultNumberTypes();
    types[1].Typestr = QStringLiteral("px|em|rem");
    types[2].Typestr = QStringLiteral("s|ms");
    // The caption settles unitless words: 0 is a length for margin-top and border-width but a
    // number for flex-grow. url() is <imageurl> for background-image and <url> for cursor. Colours
    // match regardless of case, and gradients count as <imageurl>. An unknown unit, a two-digit
    // hex or a keyword comes back as it stands.
    const struct
    {
        const char *Word, *Caption, *Kind;
    } table[] = {
        {"12px", "font-size", "<length>"},     {"1.5", "line-height", "<number>"},
        {"0", "margin-top", "<length>"},       {"0", "border-width", "<length>"},
        {"0", "flex-grow", "<number>"},        {"50%", "x", "<percentage>"},
        {"2s", "x", "<time>"},                 {".5em", "x", "<length>"},
        {"-1px", "x", "<length>"},             {"3zz", "x", "3zz"},
        {"#abc", "x", "<color>"},              {"#a1b2c3", "x", "<color>"},
        {"#ab", "x", "#ab"},                   {"red", "x", "<color>"},
        {"RGBA(0,0,0,.5)", "x", "<color>"},    {"hsl(1,2%,3%)", "x", "<color>"},
        {"url(a.png)", "background-image", "<imageurl>"}, {"url(a.png)", "cursor", "<url>"},
        {"-webkit-linear-gradient(red, blue)", "x", "<imageurl>"}, {"solid", "x", "solid"},
    };
    for (const auto &row : table)
        EXPECT_EQ(ShorthandWordKind(QString::fromLatin1(row.Word), QString::fromLatin1(row.Caption), types),
                  QString::fromLatin1(row.Kind))
            << row.Word << " for " << row.Caption;
}

TEST(InspectorShorthands, SpreadOverPartsAndJoinedAfterAnEdit)
{
    // Each case: the shorthand's value, the parts it fills, then one part
    // edited and the value written back.
    const struct
    {
        // Parts names only the parts checked after spreading. An empty expected value asserts that
        // the part stays blank, as when "bold 1rem Open Sans" has no line height.
        const char *Shorthand, *Value;
        std::vector<std::pair<const char *, const char *>> Parts;
        const char *EditPart, *EditValue, *Joined;
    } table[] = {
        {"border", "1px solid red",
         {{"border-width", "1px"}, {"border-style", "solid"}, {"border-color", "red"}},
         "border-color", "#00f", "1px solid #00f"},
        {"border", "2px dashed #abc", {{"border-color", "#abc"}}, "border-style", "dotted", "2px dotted #abc"},
        {"font", "italic bold 12px/1.5 Georgia, serif",
         {{"font-style", "italic"}, {"font-weight", "bold"}, {"font-size", "12px"}, {"line-height", "1.5"},
          {"font-family", "Georgia, serif"}},
         "font-weight", "300", "italic 300 12px/1.5 Georgia, serif"},
        {"font", "12px/1.5 \"Helvetica Neue\", Arial",
         {{"font-weight", ""}, {"font-size", "12px"}, {"line-height", "1.5"},
          {"font-family", "\"Helvetica Neue\", Arial"}},
         "font-size", "1rem", "1rem/1.5 \"Helvetica Neue\", Arial"},
        {"font", "bold 1rem Open Sans", {{"font-weight", "bold"}, {"font-family", "Open Sans"}, {"line-height", ""}},
         "font-weight", "normal", "normal 1rem Open Sans"},
        {"margin", "0 auto",
         {{"margin-top", "0"}, {"margin-right", "auto"}, {"margin-bottom", "0"}, {"margin-left", "auto"}},
         "margin-top", "4px", "4px auto 0"},
        {"padding", "1px 2px 3px", {{"padding-left", "2px"}, {"padding-bottom", "3px"}}, "padding-left", "5px",
         "1px 2px 3px 5px"},
        {"border-radius", "4px", {{"border-top-left-radius", "4px"}, {"border-bottom-left-radius", "4px"}},
         "border-top-right-radius", "0", "4px 0 4px 4px"},
        {"background", "url(Img/Bg.PNG) no-repeat #fff",
         {{"background-image", "url(Img/Bg.PNG)"}, {"background-color", "#fff"}},
         "background-color", "red", "url(Img/Bg.PNG) no-repeat red"},
        {"background-position", "0 -16px", {{"background-position-x", "0"}, {"background-position-y", "-16px"}},
         "background-position-y", "2px", "0 2px"},
        {"overflow", "hidden auto", {{"overflow-x", "hidden"}, {"overflow-y", "auto"}}, "overflow-x", "clip",
         "clip auto"},
        {"border", "1px solid rgba(0, 0, 0, 0.175)", {{"border-color", "rgba(0, 0, 0, 0.175)"}}, "border-width",
         "2px", "2px solid rgba(0, 0, 0, 0.175)"},
    };
    TInspectorFixture f;
    f.Core.LoadInspector(QString(), 3, QString());
    for (const auto &c : table) {
        const QString shorthand = QString::fromLatin1(c.Shorthand);
        // The value is given to the shorthand alone, in the "name=value" form FillValues reads.
        f.Core.FillValues({shorthand + u'=' + QString::fromLatin1(c.Value)}, QString(), QString());
        for (const auto &[part, value] : c.Parts)
            EXPECT_EQ(f.Part(shorthand, QString::fromLatin1(part)), QString::fromLatin1(value))
                << c.Value << " part " << part;
        const int p = f.FindProperty(shorthand);
        const int edited = f.Find(QString::fromLatin1(c.EditPart), p);
        ASSERT_GE(edited, 0) << c.EditPart;
        // A part must be editable, which means the spread succeeded, before an edit is simulated
        // on it.
        ASSERT_TRUE(f.Core.Editable(edited)) << c.Value;
        QStringList values, captions;
        // Children are walked in row order to build the parallel lists JoinShorthand reads. The
        // edited part takes its new value, and the rest keep theirs.
        for (int r : f.Core.Rows()[p].Children) {
            values << (r == edited ? QString::fromLatin1(c.EditValue) : f.Core.Rows()[r].Value);
            captions << f.Core.Rows()[r].Caption;
        }
        // Box values are written in their shortest form. For top 4px, right auto, bottom 0, left
        // auto, the left repeats the right and is dropped, giving "4px auto 0". Three padding
        // values plus a new left of 5px give all four.
        EXPECT_EQ(JoinShorthand(shorthand, values, captions), QString::fromLatin1(c.Joined)) << c.Value;
    }
}

TEST(InspectorShorthands, UrlGroupsKeepTheirCaseAndOrder)
{
    TInspectorFixture f;
    f.Core.LoadInspector(QString(), 3, QString());
    // Several url() groups gather in the image part in their order with their case kept. The
    // colour between them goes to background-color.
    f.Core.FillValues({QStringLiteral("background=URL(b/Second.png) #fff url(A/First.PNG)")}, QString(), QString());
    EXPECT_EQ(f.Part(QStringLiteral("background"), QStringLiteral("background-image")),
              QStringLiteral("URL(b/Second.png) url(A/First.PNG)"));
    EXPECT_EQ(f.Part(QStringLiteral("background"), QStringLiteral("background-color")), QStringLiteral("#fff"));
}

TEST(InspectorShorthands, ValuesThatCannotBeSpreadLeaveReadOnlyParts)
{
    TInspectorFixture f;
    f.Core.LoadInspector(QString(), 3, QString());
    // Each value is one the spread cannot place: a slash in border-radius, an extra word, a comma
    // list of layers, five box values, a position with an offset, "top left" and a single overflow
    // keyword.
    for (const char *value : {"border-radius=10px 5px / 20px", "border=1px solid red extra-word",
                              "background=url(a.png) no-repeat, url(b.png) #fff", "margin=1px 2px 3px 4px 5px",
                              "background-position=right 0.75rem center", "background-position=top left",
                              "overflow=hidden"}) {
        f.Core.FillValues({QString::fromLatin1(value)}, QString(), QString());
        const QString name = QString::fromLatin1(value).section(u'=', 0, 0);
        const int p = f.FindProperty(name);
        // The shorthand itself stays editable, while every part is emptied and made read-only.
        EXPECT_TRUE(f.Core.Editable(p)) << value;
        for (int r : f.Core.Rows()[p].Children) {
            EXPECT_TRUE(f.Core.Rows()[r].Value.isEmpty()) << value;
            EXPECT_FALSE(f.Core.Editable(r)) << value;
        }
    }
    // A value that spreads again makes them editable.
    f.Core.FillValues({QStringLiteral("border-radius=4px")}, QString(), QString());
    const int p = f.FindProperty(QStringLiteral("border-radius"));
    EXPECT_TRUE(f.Core.Editable(f.Core.Rows()[p].Children[0]));
    EXPECT_EQ(f.Core.Rows()[f.Core.Rows()[p].Children[0]].Value, QStringLiteral("4px"));
}

// ---------------------------------------------------------------------------
// Values written

TEST(InspectorValues, FileValuesInsideAndOutsideTheDocumentsTree)
{
    const struct
    {
        const char *Path, *Relative;
        bool Image, Css;
        const char *Value;
    } table[] = {
        {"/site/img/a.png", "img/a.png", false, false, "img/a.png"},
        {"/site/img/a.png", "img/a.png", true, true, "url(img/a.png)"},
        {"/elsewhere/b.html", "/elsewhere/b.html", false, false, "file:///elsewhere/b.html"},
        {"/elsewhere/my b.html", "/elsewhere/my b.html", false, true, "url(file:///elsewhere/my%20b.html)"},
        {"/elsewhere/c.png", "/elsewhere/c.png", true, false, "/elsewhere/c.png"},
        {"/elsewhere/d.html", "../../elsewhere/d.html", false, false, "file:///elsewhere/d.html"},
        {"/elsewhere/d.png", "../elsewhere/d.png", true, true, "url(/elsewhere/d.png)"},
    };
    for (const auto &row : table)
        EXPECT_EQ(InspectorFileValue(QString::fromLatin1(row.Path), QString::fromLatin1(row.Relative), row.Image,
                                     row.Css),
                  QString::fromLatin1(row.Value))
            << row.Path;
}

TEST(InspectorValues, StyleAttributeQuotes)
{
    // Double quotes become single quotes so the value can stand inside a double-quoted attribute.
    // A quoted name that holds an apostrophe is left as it is.
    EXPECT_EQ(StyleAttributeText(QStringLiteral("font-family: \"A B\"")), QStringLiteral("font-family: 'A B'"));
    EXPECT_EQ(StyleAttributeText(QStringLiteral("font-family: \"O'Neil Sans\"")),
              QStringLiteral("font-family: \"O'Neil Sans\""));
}

TEST(InspectorValues, OutdatedVendorNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("compat.ini"));
    // Only these samples pin the rule. Prefixed names of [old], with old versions in every
    // browser, are outdated, while [new] with IE 0 and [edge] with later versions are not. An
    // unprefixed name, a name missing from the file and a bare prefix are not outdated either.
    WriteText(path, "[old]\nCH=4\nIE=9\nFF=4+\nSF=5\niP=4.2\nOP=10.5\n"
                    "[new]\nCH=90\nIE=0\nFF=90\nSF=14\niP=14\nOP=70\n"
                    "[edge]\nCH=45\nIE=11\nFF=40\nSF=9\niP=9\nOP=32\n");
    TMemDataFile compat(path);
    const struct
    {
        const char *Name;
        bool Outdated;
    } table[] = {{"-webkit-old", true}, {"-moz-old", true},   {"old", false},        {"-webkit-new", false},
                 {"-o-edge", false},    {"-ms-missing", false}, {"-webkit", false}};
    for (const auto &row : table)
        EXPECT_EQ(IsOutdatedVendorProperty(compat, QString::fromLatin1(row.Name)), row.Outdated) << row.Name;
}
