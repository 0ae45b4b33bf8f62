// The preferences' logic without a window: page tree, control table,
// document types, browsers, tools, mappings, styles and the OK order.
#include "prefscore.h"

#include "parserstyledefaults.h"
#include "parserstyles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace {

std::string Std(const QString &S) { return S.toStdString(); }

const QStringList TypeNames{QStringLiteral("HTML"), QStringLiteral("CSS"), QStringLiteral("JavaScript")};

} // namespace

// BuildPreferencesTree fills two parallel structures. Pages holds the "Group - Child" paths that
// have a real page. Nodes holds the tree, where each node points to its parent by index. A group
// can be a node without being a page: "Text Editor" is only a node. "Document Types" is both a
// node and a page.
TEST(PrefTree, PagesAndNodesInTheirOrder)
{
    const TPrefPageTree t = BuildPreferencesTree(TypeNames);
    EXPECT_EQ(t.Pages.first(), u"General");
    EXPECT_TRUE(t.Pages.contains(QStringLiteral("Text Editor - Colors")));
    EXPECT_TRUE(t.Pages.contains(QStringLiteral("Document Types")));
    EXPECT_FALSE(t.Pages.contains(QStringLiteral("Text Editor")));
    // Top-level nodes are the ones with a negative Parent. Their captions must come out in exactly
    // this order, so adding or moving a group means editing the expected list.
    QStringList tops;
    for (const TPrefNode &n : t.Nodes)
        if (n.Parent < 0)
            tops << n.Caption;
    EXPECT_EQ(tops, (QStringList{"General", "Text Editor", "Files", "Document Types", "Language Options", "Preview",
                                 "External Tools", "Search", "AI", "Spelling", "Account", "Other"}));
    // Images: groups, Document Types, AI and Account 0; pages 2.
    struct Case { const char *Path; int Image; } cases[] = {
        {"General", 2}, {"Text Editor", 0}, {"Document Types", 0}, {"Document Types - CSS", 2}, {"AI", 0},
        {"Account", 0}, {"Search", 2}, {"Preview - Browsers", 2},
    };
    // GetItemByName takes the full joined path, such as "Preview - Browsers". The ASSERT stops a
    // case whose lookup gave -1 before Nodes.at(-1) would be reached.
    for (const Case &c : cases) {
        const int node = t.GetItemByName(QString::fromLatin1(c.Path));
        ASSERT_GE(node, 0) << c.Path;
        EXPECT_EQ(t.Nodes.at(node).ImageIndex, c.Image) << c.Path;
    }
    // An unknown path gives -1, the same value the loop above guards against.
    EXPECT_EQ(t.GetItemByName(QStringLiteral("Nowhere")), -1);
}

// TargetOfNode turns a tree node into a page index and a FileType. FileType is set only when the
// node stands for a document type. Otherwise it is empty, as the "" in the table says.
TEST(PrefTree, SelectedNodesShowTheirPages)
{
    const TPrefPageTree t = BuildPreferencesTree(TypeNames);
    struct Case { const char *Node; const char *Page; const char *Type; } cases[] = {
        {"Preview - Browsers", "Preview - Browsers", ""},
        {"Text Editor", "Text Editor - General", ""},            // a group shows its first child
        {"Document Types - CSS", "Document Types", "CSS"},       // a type child: the types page
        {"Document Types", "Document Types - HTML", ""},         // the group: its first child's path...
        {"Account", "Account", ""},
    };
    for (const Case &c : cases) {
        const TPrefPageTree::TTarget target = t.TargetOfNode(t.GetItemByName(QString::fromLatin1(c.Node)));
        ASSERT_GE(target.Page, 0) << c.Node;
        const QString expectPage = QString::fromLatin1(c.Page);
        // The HTML row's expected page is a marker and not a real page. Selecting the Document
        // Types group leads to its first child, HTML, whose path "Document Types - HTML" is not in
        // Pages. So the shared types page is shown with FileType "HTML". This depends on HTML
        // being first in TypeNames.
        if (expectPage == u"Document Types - HTML") {
            // ...which is no page: the types page for HTML.
            EXPECT_EQ(t.Pages.at(target.Page), u"Document Types");
            EXPECT_EQ(target.FileType, u"HTML");
        } else {
            EXPECT_EQ(t.Pages.at(target.Page), expectPage) << c.Node;
            EXPECT_EQ(target.FileType, QString::fromLatin1(c.Type)) << c.Node;
        }
    }
    // NodesForSelectPage matches whole page paths only. The bare child caption "Browsers" finds
    // nothing, while the full path finds exactly one node.
    EXPECT_EQ(t.NodesForSelectPage(QStringLiteral("Preview - Browsers")),
              QList<int>{t.GetItemByName(QStringLiteral("Preview - Browsers"))});
    EXPECT_EQ(t.NodesForSelectPage(QStringLiteral("Account")).size(), 1);
    EXPECT_TRUE(t.NodesForSelectPage(QStringLiteral("Browsers")).isEmpty());
    // The caption text starts with a space and joins its parts with » (U+00BB). A file type is
    // added as one more part, and a "Group - Child" path is split at " - ".
    EXPECT_EQ(PrefCaptionBarText(QStringLiteral("Document Types"), QStringLiteral("CSS")),
              QStringLiteral(" Document Types \u00BB CSS"));
    EXPECT_EQ(PrefCaptionBarText(QStringLiteral("Preview - Browsers")), QStringLiteral(" Preview \u00BB Browsers"));
}

TEST(PrefTree, TranslationReachesChildrenBeforeGroups)
{
    TPrefPageTree t = BuildPreferencesTree(TypeNames);
    const QHash<QString, QString> german{
        {"General", "Allgemein"}, {"Text Editor", "Texteditor"}, {"Colors", "Farben"},
        {"Preview", "Vorschau"}, {"Browsers", "Browser"}, {"Document Types", "Dokumenttypen"},
    };
    // The translator is called once per English caption. Returning E for an unknown key keeps
    // captions such as "Highlighting" in English while their group is renamed.
    TranslatePreferencesTree(t, [&](const QString &E) { return german.value(E, E); });
    // After translation, lookups use the translated path. Both the group part and the child part
    // of "Text Editor - Colors" have changed.
    const int colors = t.GetItemByName(QStringLiteral("Texteditor - Farben"));
    ASSERT_GE(colors, 0);
    EXPECT_EQ(t.Nodes.at(colors).Caption, u"Farben");
    EXPECT_TRUE(t.Pages.contains(QStringLiteral("Texteditor - Farben")));
    EXPECT_TRUE(t.Pages.contains(QStringLiteral("Vorschau - Browser")));
    EXPECT_EQ(t.Pages.first(), u"Allgemein");
    // An untranslated child keeps its caption under the translated group.
    EXPECT_GE(t.GetItemByName(QStringLiteral("Texteditor - Highlighting")), 0);
    // Type children are file types, never translated; they still reach the page.
    const TPrefPageTree::TTarget css = t.TargetOfNode(t.GetItemByName(QStringLiteral("Dokumenttypen - CSS")));
    ASSERT_GE(css.Page, 0);
    EXPECT_EQ(t.Pages.at(css.Page), u"Dokumenttypen");
    EXPECT_EQ(css.FileType, u"CSS");

    // A group translated first hides its children from every later lookup.
    TPrefPageTree wrong = BuildPreferencesTree(TypeNames);
    // TranslateItemAndPage takes the new name first and the old one second. After the group is
    // renamed, the second call asks for "Text Editor - Colors", which is no longer a path. The
    // test expects "Texteditor - Farben" to stay unfound.
    wrong.TranslateItemAndPage(QStringLiteral("Texteditor"), QStringLiteral("Text Editor"));
    wrong.TranslateItemAndPage(QStringLiteral("Texteditor - Farben"), QStringLiteral("Text Editor - Colors"));
    EXPECT_LT(wrong.GetItemByName(QStringLiteral("Texteditor - Farben")), 0);
}

TEST(PrefControls, EveryRowNamesAPageASettingAndAUniqueControl)
{
    const TPrefPageTree t = BuildPreferencesTree(TypeNames);
    QSet<QString> controls;
    QSet<const void *> variables;
    for (const TPrefControl &c : PreferenceControls()) {
        EXPECT_TRUE(t.Pages.contains(c.Page)) << Std(c.Page);
        EXPECT_FALSE(controls.contains(c.Control)) << Std(c.Control);
        controls << c.Control;
        // Variable is a std::variant of pointers to settings. Visiting it reduces each pointer to
        // const void *, so two rows bound to the same setting collide even when their variant
        // alternatives differ.
        const void *v = std::visit([](auto *p) { return static_cast<const void *>(p); }, c.Variable);
        EXPECT_FALSE(variables.contains(v)) << Std(c.Control);
        variables << v;
        EXPECT_FALSE(c.Key.isEmpty() || c.Value.isEmpty()) << Std(c.Control);
        // An Int row needs a non-empty range: Min equal to Max fails.
        if (c.Kind == TPrefKind::Int) {
            EXPECT_LT(c.Min, c.Max) << Std(c.Control);
        }
        // Index and Choice rows must offer at least two entries to pick from.
        if (c.Kind == TPrefKind::Index || c.Kind == TPrefKind::Choice) {
            EXPECT_GE(c.Choices.size(), 2) << Std(c.Control);
        }
    }
    // The colour table has a fixed count of 12, so adding a swatch means updating this number.
    EXPECT_EQ(PreferenceColors().size(), 12);
}

TEST(DocumentTypes, AddRemoveAndStore)
{
    // Only the name and the extensions string of each TSupportedFileType are checked in this test.
    QList<TSupportedFileType> types{{"HTML", "htm,html", 1, 0, true}, {"CSS", "css", 3, 1, true}};
    // BuildTempFileExts makes one "Name=exts" string per type, in the types' order. Edits go to
    // this copy, and ApplyTempFileExts writes it back later.
    QStringList temp = BuildTempFileExts(types);
    EXPECT_EQ(temp, (QStringList{"HTML=htm,html", "CSS=css"}));
    QStringList list = TypeExtensions(temp, QStringLiteral("CSS"));
    struct Case { const char *Typed; bool Added; const char *Last; } cases[] = {
        {"", true, "<none>"}, {"\"php\"", true, "php"}, {"php", false, "php"}, {"css", false, "php"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AddTypeExtension(list, QString::fromLatin1(c.Typed)), c.Added) << c.Typed;
        EXPECT_EQ(list.last(), QString::fromLatin1(c.Last)) << c.Typed;
    }
    // TypesChanged writes the edited list back into the CSS row, joined by commas.
    // ApplyTempFileExts then copies each row into the matching type, and the HTML row is left
    // unchanged.
    TypesChanged(temp, QStringLiteral("CSS"), list);
    EXPECT_EQ(temp.at(1), u"CSS=css,<none>,php");
    ApplyTempFileExts(temp, types);
    EXPECT_EQ(types.at(1).Extensions, u"css,<none>,php");
    EXPECT_EQ(types.at(0).Extensions, u"htm,html");
}

TEST(Browsers, DefaultListSelectionAndPath)
{
    const QStringList extra{QStringLiteral("Vivaldi=/opt/vivaldi"), QStringLiteral("Lynx=/usr/bin/lynx")};
    // Associated is at 0 and the four standard browsers are at 1 to 4. The extra names, taken from
    // the text before '=', follow from index 5.
    EXPECT_EQ(DefaultBrowserItems(extra), (QStringList{"Associated", "Edge", "Mozilla Firefox", "Opera",
                                                      "Google Chrome", "Vivaldi", "Lynx"}));
    // A first argument of -1 falls back to the second. A second argument of 9 lies outside the 7
    // items, so the result is 0.
    EXPECT_EQ(DefaultBrowserSelection(-1, 3, 7), 3);
    EXPECT_EQ(DefaultBrowserSelection(6, 3, 7), 6);
    EXPECT_EQ(DefaultBrowserSelection(-1, 9, 7), 0);
    // Indices 1 to 4 take the four standard paths, and 5 and 6 take the extras' text after '='.
    // Index 0 (Associated) and index 7, past the end, both give an empty path.
    const QStringList std{"/e", "/f", "/o", "/c"};
    struct Case { int Index; const char *Path; } cases[] = {
        {0, ""}, {1, "/e"}, {4, "/c"}, {5, "/opt/vivaldi"}, {6, "/usr/bin/lynx"}, {7, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DefaultBrowserPath(c.Index, std, extra), QString::fromLatin1(c.Path)) << c.Index;
}

TEST(Browsers, AutoDetectKeepsMissingRowsResetGivesBareNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two small scripts stand in for browser commands. The execute bit is set so that a search of
    // PATH can treat them as programs.
    for (const char *name : {"firefox", "google-chrome"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // PATH is set to the temp folder alone, so only these two commands can be found. PATH is
    // restored before any EXPECT, so a failing check never leaves PATH changed.
    qputenv("PATH", dir.path().toLocal8Bit());
    const QStringList current{"/my/edge", "/my/firefox", "/my/opera", "/my/chrome"};
    const QStringList detected = DetectStandardBrowsers(current, false);
    const QStringList reset = DetectStandardBrowsers(current, true);
    qputenv("PATH", oldPath);
    // Without reset, a row whose command was not found keeps its current path, and a found row
    // gets the full path of the executable. With reset, the rows not found become bare command
    // names instead.
    EXPECT_EQ(detected, (QStringList{"/my/edge", dir.filePath("firefox"), "/my/opera", dir.filePath("google-chrome")}));
    EXPECT_EQ(reset, (QStringList{"microsoft-edge", dir.filePath("firefox"), "opera", dir.filePath("google-chrome")}));
}

TEST(ToolsAndMappings, IdsParamsAndPaths)
{
    // The new id is one more than the largest numeric id, so gaps are not reused. The non-numeric
    // "x" is skipped, and an empty list gives "1".
    EXPECT_EQ(NextToolId({"1", "2", "7"}), u"8");
    EXPECT_EQ(NextToolId({}), u"1");
    EXPECT_EQ(NextToolId({"x", "3"}), u"4");
    // A parameter that is exactly %file gets quoted. Any other text is left as written.
    EXPECT_EQ(NormalizeToolParams(QStringLiteral("%file")), u"\"%file\"");
    EXPECT_EQ(NormalizeToolParams(QStringLiteral("%file -n")), u"%file -n");
    // CheckToolEntry returns an error text, and an empty text means the entry is valid. Both the
    // caption and the path are required.
    EXPECT_FALSE(CheckToolEntry(QString(), QStringLiteral("/bin/x")).isEmpty());
    EXPECT_FALSE(CheckToolEntry(QStringLiteral("X"), QString()).isEmpty());
    EXPECT_TRUE(CheckToolEntry(QStringLiteral("X"), QStringLiteral("/bin/x")).isEmpty());
    // Both folders get a trailing '/', and an empty web folder becomes "/". An ftp local path
    // ending in '|' has the '|' replaced by '/'. The upper-case and lower-case ftp prefixes are
    // both kept as written.
    struct Case { const char *Local, *Web, *LocalOut, *WebOut; } cases[] = {
        {"/srv/www", "site", "/srv/www/", "site/"},
        {"/srv/www/", "", "/srv/www/", "/"},
        {"FTP::host|", "/", "FTP::host/", "/"},
        {"ftp::host/dir", "/a/", "ftp::host/dir/", "/a/"},
    };
    for (const Case &c : cases) {
        QString l = QString::fromLatin1(c.Local), w = QString::fromLatin1(c.Web);
        NormalizeFolderMapping(l, w);
        EXPECT_EQ(l, QString::fromLatin1(c.LocalOut)) << c.Local;
        EXPECT_EQ(w, QString::fromLatin1(c.WebOut)) << c.Local;
    }
}

namespace {

// A parser with the styles (name, description) given.
std::unique_ptr<TEasyEditorParser> MakeParser(const QList<std::pair<QString, QString>> &Styles)
{
    // One State rule comes first, then one Token rule per style. The loop below indexes the styles
    // in the same order as the Token rules.
    auto p = std::make_unique<TEasyEditorParser>();
    QStringList rules{QStringLiteral("State = sText")};
    for (const auto &s : Styles)
        rules << QStringLiteral("Token = ") + s.first;
    p->SetRules(rules);
    for (int i = 0; i < Styles.size(); ++i) {
        p->Styles().GetItem(i).Description = Styles.at(i).second;
        // Every style gets the same neutral font colour, background and font style. A later `look`
        // check is then true only where ApplyStyleToAllOther copied the source.
        p->Styles().GetItem(i).SetFontColor(0x111111);
        p->Styles().GetItem(i).SetColor(0xFFFFFF);
        p->Styles().GetItem(i).SetFontStyle(0);
    }
    return p;
}

} // namespace

TEST(ColorsPage, ApplyStyleToAllOtherByNameAndDescription)
{
    auto html = MakeParser({{"thtmlstyle", "HTML Tag"}, {"tcomment", "Comment"}, {"tstring", "HTML String"}});
    auto css = MakeParser({{"tcomment", "CSS Comment"}, {"tstring", "String"}, {"tother", "Comment"}});
    auto js = MakeParser({{"tcomment", "Comment"}, {"tstring", "HTML String"}});
    const QList<TEasyEditorParser *> all{html.get(), css.get(), js.get()};
    // True only when all three attributes equal the values given to the source below, so a partial
    // copy fails.
    auto look = [](TEasyEditorParser &p, int i) {
        const TEasyParserStyle &s = p.Styles().GetItem(i);
        return s.FontColor() == 0xABCDEF && s.Color() == 0x010203 && s.FontStyle() == 3;
    };
    TEasyParserStyle &source = html->Styles().GetItem(1); // tcomment "Comment"
    source.SetFontColor(0xABCDEF);
    source.SetColor(0x010203);
    source.SetFontStyle(3);
    // css 0 matches the source by token name tcomment, and css 2 matches by description "Comment".
    // css 1 (tstring) and js 1 ("HTML String") match neither, so they keep their neutral look.
    ApplyStyleToAllOther(all, source, QStringLiteral("tcomment"), true);
    EXPECT_TRUE(look(*css, 0));  // same token
    EXPECT_TRUE(look(*css, 2));  // same description
    EXPECT_FALSE(look(*css, 1));
    EXPECT_TRUE(look(*js, 0));
    EXPECT_FALSE(look(*js, 1));

    // From a non-HTML source, HTML-described styles are left alone.
    auto css2 = MakeParser({{"tstring", "String"}});
    auto html2 = MakeParser({{"tstring", "HTML String"}});
    TEasyParserStyle &src2 = css2->Styles().GetItem(0);
    src2.SetFontColor(0xABCDEF);
    src2.SetColor(0x010203);
    src2.SetFontStyle(3);
    // With the last argument false, html2's style keeps its colours although its token tstring is
    // the same as the source's. A matching name alone is not enough here.
    ApplyStyleToAllOther({css2.get(), html2.get()}, src2, QStringLiteral("tstring"), false);
    EXPECT_FALSE(look(*html2, 0));
}

TEST(ColorsPage, PrivateCopiesAndCopyBack)
{
    auto shared = MakeParser({{"tcomment", "Comment"}, {"tstring", "String"}});
    // A tag is set so the test can check that it travels with the copy.
    SetParserTag(*shared, 1);
    shared->Styles().GetItem(1).SetFontColor(0x00FF00);
    TEasyEditorParser copy;
    // The copy must carry the rules, the tag, the colours and the style descriptions.
    CopyParserForPreferences(*shared, copy);
    EXPECT_EQ(copy.Rules(), shared->Rules());
    EXPECT_EQ(ParserTag(copy), 1);
    EXPECT_EQ(copy.Styles().GetItem(1).FontColor(), 0x00FF00u);
    EXPECT_EQ(copy.Styles().GetItem(0).Description, u"Comment");
    copy.Styles().GetItem(0).SetFontStyle(4);
    // The direction is source first, then target: the change made in the private copy reaches the
    // shared parser.
    CopyParserStyles(copy, *shared);
    EXPECT_EQ(shared->Styles().GetItem(0).FontStyle(), 4);
}

TEST(PreferencesOk, StepsRunInOrderAndOnlyWhenNeeded)
{
    QStringList log;
    TPrefsOkSteps s;
    // rec makes a step that appends its name to log, so the log shows the exact order of the
    // calls.
    auto rec = [&log](const char *Name) { return [&log, Name] { log << QString::fromLatin1(Name); }; };
    s.ControlsToSettings = rec("controls");
    s.StoreFileTypes = rec("types");
    s.StoreLists = rec("lists");
    s.LoadToolsMenu = rec("tools");
    s.LoadBrowserMenu = rec("browsers");
    s.RebuildDialogFilters = rec("filters");
    s.StoreBrowsers = rec("browserpaths");
    s.SetGeneralColors = [&log] { log << QStringLiteral("colors:%1").arg(CurrentColors.FocusedColor, 0, 16); };
    s.StoreEditorSettings = rec("editor");
    s.RefreshTabCloseButtons = rec("tabbuttons");
    s.StorePrinting = rec("printing");
    s.CopyParserStyles = rec("styles");
    s.SetSpellCheckMark = rec("spell");
    s.RefreshEditors = rec("refresh");
    s.ApplyFileAssociations = rec("assoc");
    s.RefreshCodePanels = rec("panels");
    s.SetInterfaceLanguage = rec("language");
    s.SaveSettings = rec("save");
    // SetGeneralColors stands for the real switch here.
    const TEditorColors light = Colors, dark = ColorsDark, current = CurrentColors;
    const bool tabClose = ShowTabClose;

    TPrefsOkState st;
    st.Swatches = Colors;
    st.Swatches.FocusedColor = 0xABCDEF;
    st.Dark = true;
    st.ShowTabClose = !ShowTabClose;
    st.ColorsPageShown = false;
    st.NeedAssoc = true;
    s.SetGeneralColors = [&log] { log << QStringLiteral("colors"); };
    // Every step runs except "styles", because ColorsPageShown is false. "tabbuttons" runs because
    // ShowTabClose changes, and "assoc" runs because NeedAssoc is set.
    RunPreferencesOk(s, st);
    EXPECT_EQ(log, (QStringList{"controls", "types", "lists", "tools", "browsers", "filters", "browserpaths",
                                "colors", "editor", "tabbuttons", "printing", "spell", "refresh", "assoc", "panels",
                                "language", "save"}));
    // With Dark set, the swatches go into ColorsDark and the light set keeps its value.
    EXPECT_EQ(ColorsDark.FocusedColor, 0xABCDEFu);
    EXPECT_EQ(Colors.FocusedColor, light.FocusedColor);
    EXPECT_EQ(ShowTabClose, !tabClose);

    // Same tab setting, light set, Colors page shown, associations unchanged.
    log.clear();
    st.Dark = false;
    st.Swatches.FocusedColor = 0x123456;
    st.ColorsPageShown = true;
    st.NeedAssoc = false;
    RunPreferencesOk(s, st);
    // ShowTabClose already equals st.ShowTabClose from the first run, so the tab-button refresh is
    // skipped.
    EXPECT_FALSE(log.contains(QStringLiteral("tabbuttons")));
    EXPECT_FALSE(log.contains(QStringLiteral("assoc")));
    // With the Colors page shown, the style copy runs directly after printing.
    EXPECT_EQ(log.indexOf(QStringLiteral("styles")), log.indexOf(QStringLiteral("printing")) + 1);
    // With Dark cleared, the swatches go into the light set, Colors.
    EXPECT_EQ(Colors.FocusedColor, 0x123456u);
    EXPECT_EQ(log.last(), u"save");

    Colors = light;
    ColorsDark = dark;
    CurrentColors = current;
    ShowTabClose = tabClose;
}
