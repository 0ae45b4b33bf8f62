// The shared data module: its parsers and their rules, recently closed
// documents, the clipboard history, the syntax error mark, the module
// procedures, the dialog filters and the spell checker.
#include "constants.h"
#include "dataactions.h"
#include "datamain.h"
#include "easysource.h"
#include "filetypes.h"
#include "parserstyledefaults.h"
#include "parserstyles.h"
#include "services.h"
#include "spellchecker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class DataModule : public ::testing::Test
{
protected:
    // The tests fill these global lists, so each test leaves them empty for the next.
    void TearDown() override
    {
        ParserList.clear();
        SupportedFileTypes.clear();
        OpenDialogFilterList.clear();
        SaveDialogFilterList.clear();
    }
};

TEST_F(DataModule, TenParsersWithTheirBuiltInStylesAndRulesOnFirstUse)
{
    TDataMain data;
    // While alive, the module is returned by DataMainModule, and the DataMain global mirrors its
    // parser pointers.
    ASSERT_EQ(DataMainModule(), &data);
    EXPECT_EQ(DataMain.HTMLParser, data.HTMLParser());
    EXPECT_EQ(DataMain.MarkdownParser, data.MarkdownParser());
    EXPECT_EQ(data.SVGParser()->objectName(), QStringLiteral("SVGParser"));
    // The HTML and Txt parsers get the same search-match and read-only styles.
    for (TEasyEditorParser *p : {data.HTMLParser(), data.TxtParser()}) {
        const TEasyParserStyles &s = p->Styles();
        const auto &match = s.GetItem(s.IndexOfName(QStringLiteral("Search Match")));
        EXPECT_EQ(match.FontColor(), ParserStyleSysHighlightText);
        EXPECT_EQ(match.Color(), ParserStyleSysHighlight);
        const auto &ro = s.GetItem(s.IndexOfName(QStringLiteral("ReadOnly Color")));
        EXPECT_EQ(ro.FontColor(), EasySysColorBtnFace);
        EXPECT_EQ(ro.Color(), EasyNoColor);
        // Before InitParserScript a parser holds at most one rule; the rule files are read only on
        // first use.
        EXPECT_LE(p->Rules().size(), 1);
    }
    const auto &inactive = data.HTMLParser()->Styles().GetItem(
        data.HTMLParser()->Styles().IndexOfName(QStringLiteral("Inactive Selection")));
    EXPECT_EQ(inactive.Color(), EasySysColorBtnFace);

    InitFileTypes();
    // SVG reads the HTML rule file; a loaded parser is not read again.
    InitParserScript(*data.SVGParser());
    EXPECT_GT(data.SVGParser()->Rules().size(), 100);
    // The comma operator loads the HTML parser first, then compares its tokens with those that SVG
    // got from the same file.
    EXPECT_EQ(data.SVGParser()->Tokens(), (InitParserScript(*data.HTMLParser()), data.HTMLParser()->Tokens()));
    const TEasyParserStyles &svg = data.SVGParser()->Styles();
    EXPECT_EQ(svg.GetItem(svg.IndexOfName(QStringLiteral("tresword"))).FontColor(), 0xFF0000u); // 0000FF as BGR
    // Two rules replace more than a hundred. A second InitParserScript that read the file again
    // would bring the count back above 100.
    data.SVGParser()->SetRules({QStringLiteral("// changed"), QStringLiteral("Token = tnone")});
    InitParserScript(*data.SVGParser());
    EXPECT_EQ(data.SVGParser()->Rules().size(), 2);
}

TEST_F(DataModule, ParsersGoWithTheModule)
{
    {
        TDataMain data;
        InitFileTypes();
    }
    // Destroying the module clears DataMain, every ParserList entry and SetupParserStylesHook, so
    // no pointer to a deleted parser remains.
    EXPECT_EQ(DataMain.HTMLParser, nullptr);
    for (const TParserData &d : ParserList)
        EXPECT_EQ(d.Parser, nullptr);
    EXPECT_FALSE(SetupParserStylesHook);
}

TEST_F(DataModule, CssProfileNamesGoBetweenTheMarkers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("cssdefs"))));
    // The data directory variable and CSSSpec are global, so both are saved here and restored at
    // the end.
    const QByteArray oldData = qgetenv("VELLUMO_DATA_DIR");
    const QString oldSpec = CSSSpec;
    qputenv("VELLUMO_DATA_DIR", QFile::encodeName(dir.path()));
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(QStringLiteral("cssdefs/") + name + QStringLiteral(".ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Only names under [%properties] are used; the x in [other] never appears in the rules.
    write(QStringLiteral("CSS Actual"), "[%properties]\ncolor\nmargin\n[other]\nx\n");
    write(QStringLiteral("Empty"), "[%properties]\n[other]\nx\n");
    const QStringList rules{QStringLiteral("a"), QStringLiteral("//@@@CSS"), QStringLiteral("old 1"),
                            QStringLiteral("old 2"), QStringLiteral("//CSS@@@"), QStringLiteral("z")};
    CSSSpec = QStringLiteral("CSS Actual");
    QStringList r = rules;
    InitParserCustomReswords(r);
    // Each property name becomes one rule, and the old lines between the markers are dropped.
    EXPECT_EQ(r, (QStringList{QStringLiteral("a"), QStringLiteral("//@@@CSS"),
                              QStringLiteral("scssstyle 'color' scssafterproperty tcssresword"),
                              QStringLiteral("scssstyle 'margin' scssafterproperty tcssresword"),
                              QStringLiteral("//CSS@@@"), QStringLiteral("z")}));
    // Without the closing marker, with an empty section, or without the
    // profile file: unchanged.
    QStringList open = {QStringLiteral("//@@@CSS"), QStringLiteral("old")};
    InitParserCustomReswords(open);
    EXPECT_EQ(open, (QStringList{QStringLiteral("//@@@CSS"), QStringLiteral("old")}));
    for (const char *spec : {"Empty", "Missing"}) {
        CSSSpec = QString::fromLatin1(spec);
        r = rules;
        InitParserCustomReswords(r);
        EXPECT_EQ(r, rules) << spec;
    }
    CSSSpec = oldSpec;
    // qgetenv cannot tell an unset variable from an empty one, so an empty old value is restored
    // by removing the variable.
    qputenv("VELLUMO_DATA_DIR", oldData);
    if (oldData.isEmpty())
        qunsetenv("VELLUMO_DATA_DIR");
}

TEST_F(DataModule, ClosedTabsAndTheReopenCommand)
{
    TDataActions actions;
    TDataMain data;
    TAction *reopen = actions.Action(ActionId::ActTabReopenClosed);
    // A wildcard name and an empty name are not recorded.
    data.AddToClosedTabsList(QStringLiteral("*.html"));
    data.AddToClosedTabsList(QString());
    EXPECT_TRUE(data.RecentlyClosedTabs.isEmpty());
    data.AddToClosedTabsList(QStringLiteral("/w/a.html"));
    data.AddToClosedTabsList(QStringLiteral("/w/b.css"));
    // Names are compared without case. The entry moves to the end but keeps the spelling it was
    // stored with, and GetLastClosedTab returns the last entry.
    data.AddToClosedTabsList(QStringLiteral("/W/A.HTML")); // the same file, now the newest
    EXPECT_EQ(data.RecentlyClosedTabs, (QStringList{QStringLiteral("/w/b.css"), QStringLiteral("/w/a.html")}));
    EXPECT_EQ(data.GetLastClosedTab(), QStringLiteral("/w/a.html"));
    EXPECT_TRUE(reopen->Enabled());
    for (int i = 0; i < 300; ++i)
        data.AddToClosedTabsList(QStringLiteral("/w/f%1.js").arg(i));
    // Adding 300 more names gives 302 entries, so the list is not cut at 300.
    EXPECT_EQ(data.RecentlyClosedTabs.size(), 302);
    for (int i = 0; i < 300; ++i)
        data.RemoveFromClosedTabsList(QStringLiteral("/w/F%1.JS").arg(i));
    data.RemoveFromClosedTabsList(QStringLiteral("/w/b.css"));
    data.RemoveFromClosedTabsList(QStringLiteral("/w/a.html"));
    EXPECT_TRUE(data.GetLastClosedTab().isEmpty());
    // The reopen command follows the list: it is enabled while the list holds a name and disabled
    // once it is empty.
    EXPECT_FALSE(reopen->Enabled());
}

TEST_F(DataModule, ClipboardTextsEnterTheHistoryOnce)
{
    TDataMain data;
    int refreshed = 0;
    data.ClipboardPanelRefresh = [&] { ++refreshed; };
    data.ClipboardChanged(QStringLiteral("one"));
    // A text equal to the current buffer is ignored, and so is an empty text. The refresh callback
    // therefore runs only twice.
    data.ClipboardChanged(QStringLiteral("one"));
    data.ClipboardChanged(QString());
    data.ClipboardChanged(QStringLiteral("two"));
    EXPECT_EQ(data.ClipboardBuff, QStringLiteral("two"));
    EXPECT_EQ(data.ClipboardHistory.Count(), 2);
    // Unlike the closed tabs list, the history puts the newest text at index 0.
    EXPECT_EQ(data.ClipboardHistory.Item(0), QStringLiteral("two"));
    EXPECT_EQ(refreshed, 2);
}

// One row of SetLineStyleKeepsMarks. Going by the case names, style 0 is the bookmark, 2 a
// breakpoint and 3 the error mark.
struct LineStyleCase
{
    const char *Name;
    int Before;    // style of line 1 before
    bool Bookmark; // line 1 holds a bookmark
    int Invalid;   // the recorded invalid line
    int Old, New;
    int After;     // style of line 1 after
    int Line3After; // line 3 starts with the error style
};

TEST_F(DataModule, SetLineStyleKeepsMarks)
{
    const LineStyleCase cases[] = {
        {"error on a plain line", -1, false, 1, -1, 3, 3, 3},
        {"error does not replace a bookmark", 0, true, 1, -1, 3, 0, 3},
        {"error replaces a breakpoint when asked", 2, false, 1, 2, 3, 3, 3},
        {"removing the error", 3, false, 1, 3, -1, -1, 3},
        {"removing the error gives the bookmark back and clears stale marks", 3, true, 1, 3, -1, 0, -1},
        {"removing a bookmark keeps the error on the invalid line", 0, false, 1, 0, -1, 3, 3},
        {"removing a bookmark elsewhere", 0, false, 2, 0, -1, -1, 3},
    };
    for (const LineStyleCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyEditSource s;
        s.SetStrings({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        if (c.Bookmark)
            s.SetLineBookMark(1, 1);
        if (c.Before >= 0)
            s.SetLineStyle(1, c.Before);
        s.SetLineStyle(3, 3);
        s.SetInvalidSyntaxLine(c.Invalid);
        TDataMain::SetLineStyle(s, c.Old, c.New, 1);
        EXPECT_EQ(s.GetLineStyle(1), c.After);
        EXPECT_EQ(s.GetLineStyle(3), c.Line3After);
    }
    TDataMain data;
    TEasyEditSource s;
    s.SetStrings({QStringLiteral("a"), QStringLiteral("b")});
    s.SetInvalidSyntaxLine(5); // no such line: nothing happens
    // The module's SetInvalidSyntaxLine puts the error style on the recorded line, and
    // ClearInvalidSyntaxLine takes it off again.
    data.SetInvalidSyntaxLine(s);
    EXPECT_EQ(s.GetLineStyle(1), -1);
    s.SetInvalidSyntaxLine(1);
    data.SetInvalidSyntaxLine(s);
    EXPECT_EQ(s.GetLineStyle(1), 3);
    data.ClearInvalidSyntaxLine(s);
    EXPECT_EQ(s.GetLineStyle(1), -1);
}

TEST_F(DataModule, IndentUnitTabsAndTheDocumentStateFile)
{
    // The indent and tab settings are globals, so they are saved first and restored before the
    // file part.
    const bool oldTabs = TabsToSpaces;
    const int oldIndent = BlockIndent, oldTab = TabSize;
    TabsToSpaces = true;
    BlockIndent = 3;
    EXPECT_EQ(GetIndentUnit(), QStringLiteral("   "));
    TabsToSpaces = false;
    EXPECT_EQ(GetIndentUnit(), QStringLiteral("\t"));
    TabSize = 4;
    // With TabSize 4 each tab counts as four columns: 4 + 1 + 4 + 1 = 10.
    EXPECT_EQ(LengthWithTabsExpanded(QStringLiteral("\ta\tb")), 10);
    EXPECT_EQ(LengthWithTabsExpanded(QString()), 0);
    TabsToSpaces = oldTabs;
    BlockIndent = oldIndent;
    TabSize = oldTab;

    QTemporaryDir dir;
    // A file of 150 sections is cut to the last 99 (f51 to f149), so f50 is gone. A file of 99
    // sections is left whole, f50 included.
    for (const int count : {150, 99}) {
        const QString file = dir.filePath(QStringLiteral("memory%1.ini").arg(count));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < count; ++i)
            f.write(QStringLiteral("[/w/f%1.html]\nTopLine=%1\n").arg(i).toUtf8());
        f.close();
        TrimDocumentMemoryFile(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_EQ(text.count(QStringLiteral("[/w/")), 99);
        EXPECT_EQ(text.contains(QStringLiteral("[/w/f50.html]")), count == 99);
        EXPECT_TRUE(text.contains(QStringLiteral("[/w/f51.html]")));
        EXPECT_TRUE(text.contains(QStringLiteral("[/w/f98.html]")));
    }
}

TEST_F(DataModule, DialogFiltersAndTheSaveTypeChange)
{
    TDataMain data;
    InitFileTypes();
    RebuildDialogFilters();
    EXPECT_TRUE(DataMain.OpenDialogFilter.startsWith(QStringLiteral("HTML files|*.htm;*.html;")))
        << DataMain.OpenDialogFilter.toStdString();
    EXPECT_TRUE(DataMain.OpenDialogFilter.endsWith(QStringLiteral("All files|*.*|")));
    ASSERT_FALSE(DataMain.SaveDialogFileTypes.isEmpty());
    EXPECT_EQ(DataMain.SaveDialogFileTypes.last(), qMakePair(QStringLiteral("All files"), QStringLiteral("*.*")));
    // Lists of the user stay as they are.
    OpenDialogFilterList = {QStringLiteral("Pages=*.htm;*.html")};
    RebuildDialogFilters();
    // Each "name=mask" entry becomes "name|mask|", the same form as the built-in filter string.
    EXPECT_EQ(DataMain.OpenDialogFilter, QStringLiteral("Pages|*.htm;*.html|"));

    struct Case
    {
        const char *Name, *Mask, *Result, *Ext;
    };
    // The mask "*.*" drops the extension and reports none, and a mask list uses its first mask.
    // The mask "*" leaves the name as it is, and the dot in "/w.d" is not taken as an extension. A
    // name starting with a dot gets ".txt" appended. An empty name stays empty, though the
    // extension is still reported.
    const Case cases[] = {
        {"page.htm", "*.*", "page", ""},
        {"/w/page.htm", "*.css", "/w/page.css", "css"},
        {"page", "*.php;*.php5", "page.php", "php"},
        {"/w.d/page", "*", "/w.d/page", ""},
        {"/w/.htaccess", "*.txt", "/w/.htaccess.txt", "txt"},
        {"", "*.css", "", "css"},
    };
    for (const Case &c : cases) {
        QString ext;
        EXPECT_EQ(FileNameForSaveType(QString::fromLatin1(c.Name), QString::fromLatin1(c.Mask), &ext),
                  QString::fromLatin1(c.Result))
            << c.Name << " " << c.Mask;
        EXPECT_EQ(ext, QString::fromLatin1(c.Ext));
    }
    // This filter ends without the closing bar that OpenDialogFilter has.
    EXPECT_TRUE(OpenPictureDialogACFilter.endsWith(QStringLiteral("|All Files|*.*")));
}

TEST(SpellChecker, DictionaryAndWordFilter)
{
    TSpellChecker spell;
    EXPECT_TRUE(spell.Check(QStringLiteral("anything"))); // no dictionary: nothing is marked
    // The rest needs an installed dictionary, so without one the test is skipped, not failed.
    if (!spell.Load(QStringLiteral("en_US")))
        GTEST_SKIP() << "no en_US dictionary installed";
    EXPECT_TRUE(spell.Check(QStringLiteral("hello")));
    EXPECT_FALSE(spell.Check(QStringLiteral("helo")));
    EXPECT_TRUE(spell.Suggest(QStringLiteral("helo")).contains(QStringLiteral("hello")));
    QTemporaryDir dir;
    const QString words = dir.filePath(QStringLiteral("spelling/user.dic"));
    spell.SetUserWordList(words);
    EXPECT_FALSE(spell.Check(QStringLiteral("Vellumo")));
    spell.AddWord(QStringLiteral("Vellumo"));
    EXPECT_TRUE(spell.Check(QStringLiteral("Vellumo")));
    // A second checker reading the same word list accepts the added word.
    TSpellChecker again;
    again.SetUserWordList(words);
    ASSERT_TRUE(again.Load(QStringLiteral("en_US")));
    EXPECT_TRUE(again.Check(QStringLiteral("Vellumo")));
    // A failed Load leaves the checker unloaded, even though en_US was loaded before.
    EXPECT_FALSE(again.Load(QStringLiteral("xx_NONE")));
    EXPECT_FALSE(again.IsLoaded());
}

TEST(SpellChecker, WordsAreCheckedInTheDictionarysOwnEncoding)
{
    // A Latin-1 dictionary of two words.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString aff = dir.filePath(QStringLiteral("xx_LATIN.aff"));
    const QString dic = dir.filePath(QStringLiteral("xx_LATIN.dic"));
    QFile a(aff), d(dic);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && d.open(QIODevice::WriteOnly));
    a.write("SET ISO8859-1\nTRY esianrtolcdugmphbyfvkwz\n");
    d.write(QByteArray("2\ncaf") + char(0xE9) + "\nnaive\n");
    a.close();
    d.close();
    TSpellChecker spell;
    ASSERT_TRUE(spell.LoadFiles(aff, dic));
    struct Case
    {
        QString Word;
        bool Correct;
    } const cases[] = {
        {QStringLiteral("caf\u00e9"), true},
        {QStringLiteral("cafe"), false},
        {QStringLiteral("naive"), true},
        {QStringLiteral("caf\u00e9s"), false},
        // Letters the encoding cannot hold: never marked.
        {QStringLiteral("\u65e5\u672c\u8a9e"), true},
        {QStringLiteral("caf\u0119"), true},
    };
    // "café" passes only when it is converted to the encoding named by SET. The plural fails
    // because the affix file defines no suffixes.
    for (const Case &c : cases)
        EXPECT_EQ(spell.Check(c.Word), c.Correct) << c.Word.toStdString();
    EXPECT_TRUE(spell.Suggest(QStringLiteral("cafe")).contains(QStringLiteral("caf\u00e9")));
    // Words the encoding cannot hold get no suggestions.
    EXPECT_TRUE(spell.Suggest(QStringLiteral("\u65e5\u672c")).isEmpty());
}

TEST_F(DataModule, TheModulesCheckerServesTheDocuments)
{
    TDataMain data;
    ASSERT_EQ(DataMainModule(), &data);
    ASSERT_NE(SpellService(), nullptr);
    TSpellChecker &own = data.AddictSpell();
    // AddictSpell returns the same checker on every call, and SpellService reports the same loaded
    // state.
    EXPECT_EQ(&own, &data.AddictSpell());
    EXPECT_EQ(SpellService()->IsLoaded(), own.IsLoaded());
    // Only with a dictionary are misspellings marked; without one, Check accepts every word.
    if (own.IsLoaded()) {
        EXPECT_FALSE(SpellService()->Check(QStringLiteral("teh")));
        EXPECT_FALSE(EditorWordSpell(QStringLiteral("teh")));
        EXPECT_TRUE(EditorWordSpell(QStringLiteral("the")));
    }
}

TEST(SpellChecker, WordsAndTokenFilter)
{
    auto texts = [](const QString &t, bool markup) {
        QStringList out;
        for (const TSpellWord &w : SpellWords(t, markup))
            out << t.mid(w.Start, w.Length);
        return out;
    };
    // With markup, the tag and its attribute are skipped, and tokens holding a digit or an
    // underscore are dropped. Apostrophes and hyphens stay inside words.
    EXPECT_EQ(texts(QStringLiteral("<p class=\"lead\">Don't stop-gap x2 var_name</p> ok"), true),
              (QStringList{QStringLiteral("Don't"), QStringLiteral("stop-gap"), QStringLiteral("ok")}));
    // Without the markup filter, tag names and attribute values count as ordinary words.
    EXPECT_EQ(texts(QStringLiteral("<p class=lead>"), false), (QStringList{QStringLiteral("p"),
                                                                           QStringLiteral("class"),
                                                                           QStringLiteral("lead")}));
    for (int t : {1, 8, 9, 10, 22})
        EXPECT_TRUE(UsesHtmlTagFilter(t)) << t;
    for (int t : {0, 2, 3, 4, 7, 23})
        EXPECT_FALSE(UsesHtmlTagFilter(t)) << t;
    const QStringList spellTokens{QStringLiteral("tnone"), QStringLiteral("tcomment")};
    auto style = [](int, int column) { return column < 5 ? QStringLiteral("tnone") : QStringLiteral("tresword"); };
    // The third argument is where the word ends. Minus the word's four letters it gives the start
    // column that the style function is asked about.
    EXPECT_TRUE(AddictSpellWordCheck(QStringLiteral("word"), 0, 5, spellTokens, style));  // starts at column 1
    EXPECT_FALSE(AddictSpellWordCheck(QStringLiteral("word"), 0, 9, spellTokens, style)); // starts at column 5
    // Without a style function, every word is checked.
    EXPECT_TRUE(AddictSpellWordCheck(QStringLiteral("word"), 0, 9, spellTokens, nullptr));
    // An empty token list means no token is checked.
    EXPECT_FALSE(ShouldSpellCheckToken(QStringLiteral("tnone"), {}));
}

} // namespace

namespace {

TEST(InlineColourPreview, ColourValuesArePaintedOnTheirOwnColour)
{
    // Positions here are 0-based: index 7 is the '#', and 9 lies inside "#fff", and a value is
    // found from either. A five-digit value and a colour name yield nothing.
    EXPECT_EQ(CssColorValueAt(QStringLiteral("color: #fff;"), 9), QStringLiteral("#fff"));
    EXPECT_EQ(CssColorValueAt(QStringLiteral("color: #336699;"), 7), QStringLiteral("#336699"));
    EXPECT_TRUE(CssColorValueAt(QStringLiteral("color: #33669;"), 8).isEmpty());
    EXPECT_TRUE(CssColorValueAt(QStringLiteral("color: red;"), 8).isEmpty());

    TDataMain data;
    InitFileTypes();
    TEasyEditorParser &css = *data.CSSParser();
    InitParserScript(css);
    ASSERT_TRUE(css.CustomStyleFunction);
    const uint16_t colorStyle = uint16_t(css.Styles().IndexOfName(QStringLiteral("tcsscolor")));
    const uint16_t valueStyle = uint16_t(css.Styles().IndexOfName(QStringLiteral("tcssvalue")));
    QObject edit;
    const bool old = InlineColorPreview;
    struct Case
    {
        const char *Line;
        int Pos; // 1-based
        bool On;
        uint16_t Style;
        TEasyColor Back, Text;
    };
    // Position 12 is the '#'. Back colours are stored blue first, so #336699 becomes 0x996633.
    // White gets dark text 0x333333, and the darker colours get white text. With the option off,
    // or on a non-colour style, the input colours stay unchanged.
    const Case cases[] = {
        {"a { color: #ffffff; }", 12, true, colorStyle, 0xFFFFFFu, 0x333333u},
        {"a { color: #000; }", 12, true, colorStyle, 0x000000u, 0xFFFFFFu},
        {"a { color: #336699; }", 12, true, colorStyle, 0x996633u, 0xFFFFFFu},
        {"a { color: #ffffff; }", 12, false, colorStyle, 0x123456u, 0x654321u},
        {"a { color: #ffffff; }", 12, true, valueStyle, 0x123456u, 0x654321u},
    };
    for (const Case &c : cases) {
        InlineColorPreview = c.On;
        TCustomStyleParams p;
        p.Sender = &css;
        p.Edit = &edit;
        p.AData = &c.Style;
        p.LineStr = QString::fromLatin1(c.Line);
        p.PosInLine = c.Pos;
        p.AColor = 0x123456u;
        p.AFontColor = 0x654321u;
        css.CustomStyleFunction(p);
        EXPECT_EQ(p.AColor, c.Back) << c.Line;
        EXPECT_EQ(p.AFontColor, c.Text) << c.Line;
    }
    InlineColorPreview = old;
    ParserList.clear();
    SupportedFileTypes.clear();
}

} // namespace

namespace {

TEST(ImageLists, SiblingForTheScreensDpi)
{
    struct Case
    {
        const char *Name;
        int Dpi;
        const char *Result;
        int Source;
    };
    // Sizes scale with the dpi against 96, so 16 at 144 becomes 16 × 1.5 = 24. Dpi 120 stays at
    // the 96 image, and 240 uses the 192 step. A name without a size suffix is returned as it is,
    // with source 96.
    const Case cases[] = {
        {"GutterImages16", 96, "GutterImages16", 96},   {"GutterImages16", 120, "GutterImages16", 96},
        {"GutterImages16", 144, "GutterImages24", 144}, {"DialogImages32", 144, "DialogImages48", 144},
        {"GutterImages16", 192, "GutterImages32", 192}, {"DialogImages32", 240, "DialogImages64", 192},
        {"SearchIcon", 192, "SearchIcon", 96},
    };
    for (const Case &c : cases) {
        int source = 0;
        EXPECT_EQ(ImageListNameForDpi(QString::fromLatin1(c.Name), c.Dpi, &source), QString::fromLatin1(c.Result))
            << c.Name << " " << c.Dpi;
        EXPECT_EQ(source, c.Source);
    }
}

} // namespace
