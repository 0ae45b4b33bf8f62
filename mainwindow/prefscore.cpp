/*
 * Models the preferences dialog without widgets: a two-level page tree whose pages are named
 * "Group - Child", a static table binding each control name to a settings section, key and
 * variable, a colour swatch table, and helpers for document-type extensions, browsers, external
 * tools, folder mappings, parser styles and the OK sequence. BuildPreferencesTree fills the nodes
 * and the parallel Pages list from GroupSpecs. TranslatePreferencesTree then renames both in
 * place, and TargetOfNode maps a selected node to a position in Pages plus an optional file type.
 * Document-type extensions travel as "Name=ext,ext" lines.
 */
#include "prefscore.h"

#include "appsettings.h"
#include "parserstyledefaults.h"
#include "parserstyles.h"
#include "stringprocs.h"

#include <QRegularExpression>

namespace {

// Joins a group caption and a child caption in node paths and page names. NodesForSelectPage,
// TargetOfNode and TranslateItemAndPage all split at its first occurrence, so every stored page
// name depends on it.
const QString Sep = QStringLiteral(" - ");

// Turns the UTF-16 literals of the tables below into QStrings.
QString S(const char16_t *Text) { return QString::fromUtf16(Text); }

} // namespace

// ---------------------------------------------------------------------------
// Page tree

int TPrefPageTree::AddNode(const QString &Caption, int Parent, int ImageIndex)
{
    // A node's index is its position in Nodes, and it never changes because nodes are only
    // appended. Parent must be an index already added, or -1 for a top-level node.
    TPrefNode n;
    n.Caption = Caption;
    n.Parent = Parent;
    n.ImageIndex = ImageIndex;
    Nodes << n;
    const int index = int(Nodes.size()) - 1;
    if (Parent >= 0)
        Nodes[Parent].Children << index;
    return index;
}

QString TPrefPageTree::NodePath(int Node) const
{
    if (Node < 0 || Node >= Nodes.size())
        return {};
    const TPrefNode &n = Nodes.at(Node);
    // Only one level of parent is included. A child of "Text Editor" gives "Text Editor - Colors",
    // and a top-level node gives just its caption.
    return n.Parent >= 0 ? Nodes.at(n.Parent).Caption + Sep + n.Caption : n.Caption;
}

int TPrefPageTree::GetItemByName(const QString &Name) const
{
    // This is a linear search over the current captions, so after translation only translated
    // paths are found. With duplicate paths the first node wins, and -1 means none.
    for (int i = 0; i < Nodes.size(); ++i)
        if (NodePath(i) == Name)
            return i;
    return -1;
}

QList<int> TPrefPageTree::NodesForSelectPage(const QString &Name) const
{
    QList<int> result;
    // Without the separator only top-level nodes match, so "General" finds the root page and not
    // the child "General" of "Text Editor". With it, "Files - General" splits into parent "Files"
    // and child "General". Every match is returned.
    const qsizetype p = Name.indexOf(Sep);
    for (int i = 0; i < Nodes.size(); ++i) {
        const TPrefNode &n = Nodes.at(i);
        if (p < 0) {
            if (n.Parent < 0 && n.Caption == Name)
                result << i;
        } else if (n.Parent >= 0 && Nodes.at(n.Parent).Caption == Name.left(p) &&
                   n.Caption == Name.mid(p + Sep.size())) {
            result << i;
        }
    }
    return result;
}

TPrefPageTree::TTarget TPrefPageTree::TargetOfNode(int Node) const
{
    TTarget t;
    if (Node < 0 || Node >= Nodes.size())
        return t;
    const TPrefNode &n = Nodes.at(Node);
    QString path;
    // The path picks the page a node shows. A child uses its own path. A group with children uses
    // its first child's path, so selecting "Text Editor" shows "Text Editor - General". A leaf
    // group uses its caption.
    if (n.Parent >= 0)
        path = NodePath(Node);
    else if (!n.Children.isEmpty())
        path = n.Caption + Sep + Nodes.at(n.Children.first()).Caption;
    else
        path = n.Caption;
    // A path found in Pages is the whole target, and FileType stays empty.
    t.Page = int(Pages.indexOf(path));
    if (t.Page >= 0)
        return t;
    // Paths not in Pages are document-type nodes. "Document Types - HTML" is not a page but
    // "Document Types" is, so Page becomes that page's index and FileType becomes "HTML". A
    // "Document Types" group with type children resolves the same way to its first type. Without a
    // separator, Page stays -1.
    const qsizetype p = path.indexOf(Sep);
    if (p < 0)
        return t;
    t.Page = int(Pages.indexOf(path.left(p)));
    if (t.Page >= 0)
        t.FileType = path.mid(p + Sep.size());
    return t;
}

void TPrefPageTree::TranslateItemAndPage(const QString &ToS, const QString &FromS)
{
    // Nothing happens when the name is unchanged or when FromS matches no node's current path. A
    // second call with the same English source therefore finds nothing once the first has renamed
    // the node.
    if (ToS == FromS)
        return;
    const int node = GetItemByName(FromS);
    if (node < 0)
        return;
    const qsizetype page = Pages.indexOf(FromS);
    // A page keeps its full translated name in Pages, while a child node's caption takes only the
    // part after the separator. ToS "Editor - Allgemein" sets the caption "Allgemein".
    if (page >= 0) {
        Pages[page] = ToS;
        QString caption = ToS;
        if (Nodes.at(node).Parent >= 0) {
            const qsizetype p = caption.indexOf(Sep);
            if (p >= 0)
                caption = caption.mid(p + Sep.size());
        }
        Nodes[node].Caption = caption;
    } else {
        // A group with children is not a page, so only its caption changes.
        Nodes[node].Caption = ToS;
    }
}

namespace {

// One top-level group of the page tree, with its child pages in display order.
struct TGroupSpec
{
    const char16_t *Caption;
    QList<const char16_t *> Children;
    bool PageImage; // the node itself shows image 2
};

const QList<TGroupSpec> &GroupSpecs()
{
    // This order sets the order of nodes and of Pages, and TargetOfNode's page numbers are
    // positions in Pages, so inserting or moving a group shifts them. The same table drives
    // translation, so each caption here is the English source text.
    static const QList<TGroupSpec> specs = {
        {u"General", {}, true},
        {u"Text Editor",
         {u"General", u"Margin and Gutter", u"Highlighting", u"Colors", u"Auto Complete", u"Auto Replace",
          u"Special"},
         false},
        {u"Files", {u"General", u"Backups", u"Associations", u"Open Dialog", u"Save Dialog"}, false},
        {u"Document Types", {}, false},
        {u"Language Options", {u"HTML", u"CSS", u"PHP"}, false},
        {u"Preview", {u"General", u"Browsers", u"Mappings", u"CSS Preview"}, false},
        {u"External Tools", {u"External Programs", u"Integration"}, false},
        {u"Search", {}, true},
        {u"AI", {}, false},
        {u"Spelling", {}, true},
        {u"Account", {}, false},
        {u"Other", {}, true},
    };
    return specs;
}

} // namespace

TPrefPageTree BuildPreferencesTree(const QStringList &FileTypeNames)
{
    TPrefPageTree t;
    for (const TGroupSpec &g : GroupSpecs()) {
        const QString caption = S(g.Caption);
        const int node = t.AddNode(caption, -1, g.PageImage ? PrefImagePage : PrefImageClosed);
        // Document Types is one page shared by all its type nodes, which get no page of their own;
        // TargetOfNode tells them apart by FileType. The comparison uses the English caption.
        if (caption == u"Document Types") {
            t.Pages << caption;
            for (const QString &type : FileTypeNames)
                t.AddNode(type, node, PrefImagePage);
        } else if (g.Children.isEmpty()) {
            t.Pages << caption;
        }
        // A group with children is not a page itself. Each child adds "Group - Child", so "Text
        // Editor" yields seven pages, from "Text Editor - General" to "Text Editor - Special".
        for (const char16_t *c : g.Children) {
            t.AddNode(S(c), node, PrefImagePage);
            t.Pages << caption + Sep + S(c);
        }
    }
    return t;
}

void TranslatePreferencesTree(TPrefPageTree &Tree, const std::function<QString(const QString &English)> &Translate)
{
    for (const TGroupSpec &g : GroupSpecs()) {
        const QString group = S(g.Caption);
        const QString groupTo = Translate(group);
        // Children are translated before their group because TranslateItemAndPage finds nodes by
        // paths built from current captions. Once "Text Editor" is translated, "Text Editor -
        // General" can no longer be found.
        for (const char16_t *c : g.Children) {
            const QString child = S(c);
            // The translated page name is built from the separately translated group and child, so
            // Translate is never asked for a joined name.
            Tree.TranslateItemAndPage(groupTo + Sep + Translate(child), group + Sep + child);
        }
        Tree.TranslateItemAndPage(groupTo, group);
    }
}

QString PrefCaptionBarText(const QString &PageName, const QString &FileType)
{
    const QString arrow = QStringLiteral(" \u00BB ");
    // "Text Editor - Colors" becomes " Text Editor » Colors". With a file type, ("Document Types",
    // "HTML") gives " Document Types » HTML".
    QString text = u' ' + QString(PageName).replace(Sep, arrow);
    if (!FileType.isEmpty())
        text += arrow + FileType;
    return text;
}

// ---------------------------------------------------------------------------
// Control table

const QList<TPrefControl> &PreferenceControls()
{
    using K = TPrefKind;
    // These are the settings sections of the rows. A key is unique only together with its section:
    // "AutoComplete" appears under both Settings and HTML, bound to different variables.
    const QString st = QStringLiteral("Settings"), files = QStringLiteral("Files"), html = QStringLiteral("HTML"),
                  css = QStringLiteral("CSS"), tools = QStringLiteral("Tools");
    // Builds one row. Choices, Min, Max and MaxLength default to empty and 0 for rows that need no
    // list or range.
    auto row = [](const QString &Page, const char *Control, const QString &Caption, const QString &Key,
                  const char *Value, K Kind, TPrefVariable Var, QStringList Choices = {}, int Min = 0, int Max = 0,
                  int MaxLength = 0) {
        return TPrefControl{Page, QString::fromLatin1(Control), Caption, Key, QString::fromLatin1(Value), Kind,
                            Var, Choices, Min, Max, MaxLength};
    };
    // The table is built once, on the first call. Capturing the locals above by reference works
    // because the lambda runs immediately during that initialisation. Returned references and the
    // pointers from PreferenceControlsOfPage stay valid for the program's life.
    static const QList<TPrefControl> table = [&] {
        QList<TPrefControl> t;
        // Each p must equal an English page name from BuildPreferencesTree, because
        // PreferenceControlsOfPage compares exactly. Rows keep their order within a page.
        QString p = QStringLiteral("General");
        t << row(p, "cbStartOpen", QStringLiteral("On &Startup:"), st, "StartOpen", K::Index, &StartOpen,
                 {QStringLiteral("Open a new file"), QStringLiteral("Open previously opened files (if any)"),
                  QStringLiteral("Do not open anything")});
        t << row(p, "chkHideSplash", QStringLiteral("&Do not show splash screen at startup"),
                 QStringLiteral("General"), "HideSplashScreen", K::Bool, &HideSplashScreen);
        t << row(p, "cbExitSave", QStringLiteral("On &Close:"), st, "ExitSave", K::Index, &ExitSave,
                 {QStringLiteral("Warn about unsaved files"), QStringLiteral("Save all files"),
                  QStringLiteral("Save active file and warn about unsaved files")});
        t << row(p, "edDefTemplate", QStringLiteral("&Default template:"), st, "DefTemplate", K::Text, &DefTemplate);
        t << row(p, "cbDocType", QStringLiteral("D&efault extension:"), st, "DocType", K::EditList, &DocType,
                 QStringLiteral("htm,html,shtml,xml,wml,css,js,vb,vbs,cgi,pl,asp,php").split(u','), 0, 0, 6);
        t << row(p, "chkCrashRecovery", QStringLiteral("&Enable crash recovery"), files, "CrashRecovery", K::Bool,
                 &CrashRecovery);
        p = QStringLiteral("Text Editor - General");
        t << row(p, "chkCursorTraverse", QStringLiteral("&Constrain cursor to text"), st, "CursorTraverse", K::Bool,
                 &CursorTraverse);
        t << row(p, "chkSmartHome", QStringLiteral("HOME key goes to first non-space char"), st, "SmartHome",
                 K::Bool, &SmartHome);
        // Int rows carry their range in Min and Max: 1 to 20 here. The right margin allows 1 to
        // 999, the Auto Complete delay 0 to 2000 and the preview timer 1 to 5000.
        t << row(p, "spBlockIndent", QStringLiteral("&Indent size:"), st, "BlockIndent", K::Int, &BlockIndent, {}, 1,
                 20);
        t << row(p, "spTabSize", QStringLiteral("&Tab size:"), st, "TabSize", K::Int, &TabSize, {}, 1, 20);
        t << row(p, "chkAutoIndent", QStringLiteral("&Auto indent"), st, "AutoIndent", K::Bool, &AutoIndent);
        t << row(p, "chkTabsToSpaces", QStringLiteral("C&onvert tabs to spaces"), st, "TabsToSpaces", K::Bool,
                 &TabsToSpaces);
        t << row(p, "chkTabIndent", QStringLiteral("&Use TAB key for indenting"), st, "TabIndent", K::Bool,
                 &TabIndent);
        // The caption says remove while the stored key is LeaveTrailSpaces, hence K::BoolInverted.
        t << row(p, "chkTrailSpaces", QStringLiteral("&Remove trailing spaces and tabs"), st, "LeaveTrailSpaces",
                 K::BoolInverted, &LeaveTrailSpaces);
        p = QStringLiteral("Text Editor - Margin and Gutter");
        t << row(p, "chkIndentLines", QStringLiteral("Show &indent lines"), st, "IndentLinesVisible", K::Bool,
                 &IndentLinesVisible);
        t << row(p, "chkLineNumbers", QStringLiteral("&Line numbers on gutter"), st, "LineNumbers", K::Bool,
                 &LineNumbers);
        t << row(p, "chkShowGutter", QStringLiteral("Show g&utter"), st, "ShowGutter", K::Bool, &ShowGutter);
        t << row(p, "chkShowMargin", QStringLiteral("Show &right margin"), st, "ShowMargin", K::Bool, &ShowMargin);
        t << row(p, "spMargin", QStringLiteral("Right &margin:"), st, "Margin", K::Int, &Margin, {}, 1, 999);
        p = QStringLiteral("Text Editor - Highlighting");
        t << row(p, "chkBrackets", QStringLiteral("Highlight matching br&ackets in text"), st, "HighlightBrackets",
                 K::Bool, &HighlightBrackets);
        t << row(p, "chkTokens", QStringLiteral("Highlight matching and missing tags / brackets"), st,
                 "HighlightTokens", K::Bool, &HighlightTokens);
        t << row(p, "chkSelectedWord", QStringLiteral("Highlight selected word throughout the doc&ument"), st,
                 "HighlightSelectedWord", K::Bool, &HighlightSelectedWord);
        t << row(p, "chkFocused", QStringLiteral("Highlight &focused line"), st, "HighlightFocused", K::Bool,
                 &HighlightFocused);
        t << row(p, "chkBookmarked", QStringLiteral("Highlight &bookmarked line"), st, "HighlightBookmarked",
                 K::Bool, &HighlightBookmarked);
        t << row(p, "chkInlineColor", QStringLiteral("Preview CSS colors inline"), st, "InlineColorPreview", K::Bool,
                 &InlineColorPreview);
        p = QStringLiteral("Text Editor - Auto Complete");
        t << row(p, "chkAutoComplete", QStringLiteral("&Enable Auto Complete"), st, "AutoComplete", K::Bool,
                 &AutoComplete);
        t << row(p, "spAutoCompleteDelay", QStringLiteral("&Delay:"), st, "AutoCompleteDelay", K::Int,
                 &AutoCompleteDelay, {}, 0, 2000);
        t << row(p, "chkCurlyComplete", QStringLiteral("&Auto close curly brackets: {}"), st,
                 "CurlyBracketAutoComplete", K::Bool, &CurlyBracketAutoComplete);
        t << row(p, "chkCurlyIndent", QStringLiteral("A&uto indent curly brackets: {}"), st,
                 "CurlyBracketAutoIndent", K::Bool, &CurlyBracketAutoIndent);
        t << row(p, "chkSquareComplete", QStringLiteral("Auto close &square brackets: []"), st,
                 "SquareBracketAutoComplete", K::Bool, &SquareBracketAutoComplete);
        t << row(p, "chkSingleQuote", QStringLiteral("Auto close single &quotes: ''"), st, "SingleQuoteAutoComplete",
                 K::Bool, &SingleQuoteAutoComplete);
        t << row(p, "chkDoubleQuote", QStringLiteral("Auto close double quo&tes: \"\""), st,
                 "DoubleQuoteAutoComplete", K::Bool, &DoubleQuoteAutoComplete);
        t << row(p, "chkRoundComplete", QStringLiteral("Auto close rou&nd brackets: ()"), st,
                 "optRoundBracketAutoComplete", K::Bool, &optRoundBracketAutoComplete);
        p = QStringLiteral("Text Editor - Auto Replace");
        t << row(p, "chkAutoReplace", QStringLiteral("E&nable Auto Replace"), st, "AutoReplace", K::Bool,
                 &AutoReplace);
        p = QStringLiteral("Text Editor - Special");
        t << row(p, "chkSmartButton", QStringLiteral("&Enable Smart Button"), st, "SmartButton", K::Bool,
                 &SmartButton);
        t << row(p, "chkRememberCursor", QStringLiteral("Remember &cursor position"), st, "RememberCursorPos",
                 K::Bool, &RememberCursorPos);
        t << row(p, "chkRememberBookmarks", QStringLiteral("Remember &bookmarks"), st, "RememberBookmarks", K::Bool,
                 &RememberBookmarks);
        t << row(p, "chkReindentOnPaste", QStringLiteral("Fix mismatching indentation on paste"), st,
                 "ReindentOnPaste", K::Bool, &ReindentOnPaste);
        p = QStringLiteral("Files - General");
        t << row(p, "rgOnChanged", QStringLiteral("When a file changes outside:"), files, "OnChanged", K::Choice,
                 &OnChanged, {QStringLiteral("&Prompt"), QStringLiteral("&Load updated file"),
                              QStringLiteral("&Do nothing")});
        t << row(p, "rgTextFormat", QStringLiteral("Line breaks of new files:"), files, "TextFormat", K::Choice,
                 &TextFormat, {QStringLiteral("P&C format"), QStringLiteral("&UNIX format"),
                               QStringLiteral("&Macintosh format")});
        t << row(p, "cbEncoding", QStringLiteral("&Encoding for new files:"), files, "DefaultEncoding", K::Index,
                 &DefaultEncoding,
                 {QStringLiteral("ANSI"), QStringLiteral("UTF-8"), QStringLiteral("UTF-8 without BOM"),
                  QStringLiteral("UTF-16")});
        t << row(p, "chkAnsiUtf8", QStringLiteral("Open ANSI files as UTF-8 without BOM"), files, "AnsiUtf8",
                 K::Bool, &AnsiUtf8);
        p = QStringLiteral("Files - Backups");
        t << row(p, "chkBackups", QStringLiteral("&Create file backups on save"), files, "Backups", K::Bool,
                 &Backups);
        p = QStringLiteral("Language Options - HTML");
        t << row(p, "chkUpperCaseTags", QStringLiteral("Use upper &case tags"), html, "UpperCaseTags", K::Bool,
                 &UpperCaseTags);
        t << row(p, "chkUpperCaseTagNames", QStringLiteral("Use upper case &only for tag names"), html,
                 "UpperCaseTagNames", K::Bool, &UpperCaseTagNames);
        t << row(p, "chkUseStrong", QStringLiteral("Insert <&strong> tags instead of <b> tags"), html, "UseStrong",
                 K::Bool, &UseStrong);
        t << row(p, "chkUseEm", QStringLiteral("Insert <&em> tags instead of <i> tags"), html, "UseEm", K::Bool,
                 &UseEm);
        t << row(p, "cbHTMLSpec", QStringLiteral("&HTML Language Specification:"), html, "HTMLSpec", K::ListText,
                 &HTMLSpec);
        t << row(p, "chkUseDoctype", QStringLiteral("&Use DOCTYPE to switch specification whenever possible"), html,
                 "UseDoctype", K::Bool, &UseDoctype);
        t << row(p, "chkHtmlAutoComplete", QStringLiteral("&Auto close HTML tags"), html, "AutoComplete", K::Bool,
                 &HtmlAutoComplete);
        t << row(p, "chkHtmlAutoIndent", QStringLiteral("Auto indent HTML tags"), html, "AutoIndent", K::Bool,
                 &HtmlAutoIndent);
        p = QStringLiteral("Language Options - CSS");
        t << row(p, "rgRuleFormat", QStringLiteral("Rule Formatting"), css, "RuleFormat", K::Choice, &RuleFormat,
                 {QStringLiteral("&Single line"), QStringLiteral("Multi lines, opening brace &on the same line"),
                  QStringLiteral("Multi lines, opening brace on the &next line")});
        t << row(p, "chkInsertEmptyLine", QStringLiteral("Insert &empty line after closing brace"), css,
                 "InsertEmptyLine", K::Bool, &InsertEmptyLine);
        t << row(p, "chkCompleteBraces", QStringLiteral("&Auto close CSS rule braces"), css, "CompleteBraces",
                 K::Bool, &CompleteBraces);
        t << row(p, "chkAutoToolbar", QStringLiteral("CSS &toolbar auto display"), css, "AutoToolbar", K::Bool,
                 &AutoToolbar);
        p = QStringLiteral("Language Options - PHP");
        t << row(p, "rgPHPTag", QStringLiteral("PHP opening tag:"), QStringLiteral("PHP"), "PHPTag", K::ChoiceBool,
                 &PHPTag, {QStringLiteral("<?p&hp ... ?>"), QStringLiteral("<&? ... ?>")});
        p = QStringLiteral("Preview - General");
        t << row(p, "spPreviewTimer", QStringLiteral("&Refresh timer:"), st, "PreviewTimer", K::Int, &PreviewTimer,
                 {}, 1, 5000);
        t << row(p, "edTempDir", QStringLiteral("&Temporary folder:"), st, "TempDir", K::Text, &TempDir);
        t << row(p, "chkNoDebugger", QStringLiteral("D&isable Script debugger messages"), tools, "NoDebugger",
                 K::Bool, &NoDebugger);
        t << row(p, "chkRememberPreview", QStringLiteral("Remember &selected preview file"), st,
                 "RememberPreviewFile", K::Bool, &RememberPreviewFile);
        t << row(p, "chkRefreshOnSave", QStringLiteral("Refresh preview on save"), tools, "RefreshPreviewOnSave",
                 K::Bool, &RefreshPreviewOnSave);
        t << row(p, "chkNoSavePrev", QStringLiteral("&Preview documents without saving"), st, "NoSavePrev", K::Bool,
                 &NoSavePrev);
        p = QStringLiteral("Preview - Mappings");
        t << row(p, "chkUseMappings", QStringLiteral("&Use folder mappings when displaying preview"), tools,
                 "UseMappings", K::Bool, &UseMappings);
        p = QStringLiteral("External Tools - Integration");
        t << row(p, "edDiffPath", QStringLiteral("Diff tool path with parameters:"), tools, "DiffPath", K::Text,
                 &DiffPath);
        p = QStringLiteral("Search");
        t << row(p, "chkCloseFind", QStringLiteral("&Automatically close Find dialog box"), st, "CloseFind", K::Bool,
                 &CloseFind);
        t << row(p, "chkNotifyFind", QStringLiteral("&Display message box when the search is complete"), st,
                 "NotifyFind", K::Bool, &NotifyFind);
        t << row(p, "chkFindEntireScope", QStringLiteral("A&lways start search from the beginning"), st,
                 "FindEntireScope", K::Bool, &FindEntireScope);
        p = QStringLiteral("AI");
        t << row(p, "chkAIShowPreview", QStringLiteral("&Show preview before overwriting selected code"), tools,
                 "AIShowPreview", K::Bool, &AIShowPreview);
        p = QStringLiteral("Spelling");
        t << row(p, "chkSpellAutoCheck", QStringLiteral("&Automatic spell check"), tools, "SpellAutoCheck", K::Bool,
                 &SpellAutoCheck);
        p = QStringLiteral("Other");
        t << row(p, "chkPrintLineNumbers", QStringLiteral("&Print line numbers"), st, "PrintLineNumbers", K::Bool,
                 &PrintLineNumbers);
        // The caption's "&&" shows as one literal ampersand, while the key "Black&White" is a
        // plain string.
        t << row(p, "chkBlackWhite", QStringLiteral("&Black && white"), st, "Black&White", K::Bool, &BlackWhite);
        t << row(p, "chkPrintHighlighted", QStringLiteral("Print &highlighted"), st, "PrintHighlighted", K::Bool,
                 &PrintHighlighted);
        t << row(p, "chkWrapLongLines", QStringLiteral("&Wrap long lines"), st, "WrapLongLines", K::Bool,
                 &WrapLongLines);
        return t;
    }();
    return table;
}

QList<const TPrefControl *> PreferenceControlsOfPage(const QString &Page)
{
    // Returns pointers into the static table in table order. An unknown page gives an empty list.
    QList<const TPrefControl *> result;
    for (const TPrefControl &c : PreferenceControls())
        if (c.Page == Page)
            result << &c;
    return result;
}

const QList<TPrefColor> &PreferenceColors()
{
    // Each row names a member of TEditorColors rather than a value, so one row can read or write
    // any TEditorColors instance.
    static const QList<TPrefColor> list = [] {
        const QString mg = QStringLiteral("Text Editor - Margin and Gutter"),
                      hl = QStringLiteral("Text Editor - Highlighting");
        return QList<TPrefColor>{
            {hl, QStringLiteral("pnlFocused"), QStringLiteral("Focused line:"), &TEditorColors::FocusedColor},
            {hl, QStringLiteral("pnlBookmarked"), QStringLiteral("Bookmarked line:"), &TEditorColors::BookmarkedColor},
            {hl, QStringLiteral("pnlErrorLine"), QStringLiteral("&Error line color:"), &TEditorColors::ErrorLineColor},
            {hl, QStringLiteral("pnlBracketMatch"), QStringLiteral("Bracket match:"),
             &TEditorColors::BracketMatchColor},
            {hl, QStringLiteral("pnlBlockMatch"), QStringLiteral("Block match:"), &TEditorColors::BlockMatchColor},
            {hl, QStringLiteral("pnlBlockMatchError"), QStringLiteral("Block match error:"),
             &TEditorColors::BlockMatchErrorColor},
            {hl, QStringLiteral("pnlSelectedMatch"), QStringLiteral("Selected word matches:"),
             &TEditorColors::SelectedMatchColor},
            {mg, QStringLiteral("pnlMargin"), QStringLiteral("Right margin:"), &TEditorColors::MarginColor},
            {mg, QStringLiteral("pnlGutter"), QStringLiteral("Gutter:"), &TEditorColors::GutterColor},
            {mg, QStringLiteral("pnlLineNumber"), QStringLiteral("Line numbers:"), &TEditorColors::LineNumberColor},
            {mg, QStringLiteral("pnlFmtMark"), QStringLiteral("&Formatting Mark Color:"), &TEditorColors::FmtMarkColor},
            {mg, QStringLiteral("pnlIndentLine"), QStringLiteral("Indent lines:"), &TEditorColors::IndentLineColor},
        };
    }();
    return list;
}

// ---------------------------------------------------------------------------
// Document Types

QStringList BuildTempFileExts(const QList<TSupportedFileType> &Types)
{
    // Produces one "Name=Extensions" line per type, in the order of Types. ApplyTempFileExts and
    // TypeExtensions read these lines back.
    QStringList list;
    for (const TSupportedFileType &t : Types)
        list << t.Name + u'=' + t.Extensions;
    return list;
}

namespace {

// Matches the text before the first '=' exactly. Lines without '=' are skipped, the first matching
// line wins, and the result is -1 when none matches.
qsizetype IndexOfName(const QStringList &List, const QString &Name)
{
    for (qsizetype i = 0; i < List.size(); ++i) {
        const qsizetype p = List.at(i).indexOf(u'=');
        if (p >= 0 && List.at(i).left(p) == Name)
            return i;
    }
    return -1;
}

} // namespace

void ApplyTempFileExts(const QStringList &TempFileExts, QList<TSupportedFileType> &Types)
{
    for (TSupportedFileType &t : Types) {
        const qsizetype i = IndexOfName(TempFileExts, t.Name);
        // Types without a line keep their extensions, and lines naming no type are ignored. mid
        // skips "Name=", so "HTML=htm,html" gives "htm,html".
        if (i >= 0)
            t.Extensions = TempFileExts.at(i).mid(t.Name.size() + 1);
    }
}

bool AddTypeExtension(QStringList &List, const QString &Text)
{
    QString ext = Text;
    ext.remove(u'"');
    if (ext.isEmpty())
        ext = QStringLiteral("<none>");
    if (List.contains(ext))
        return false;
    List << ext;
    return true;
}

void TypesChanged(QStringList &TempFileExts, const QString &TypeName, const QStringList &List)
{
    // Replaces the type's line or appends a new one. An empty List gives "Name=" with no
    // extensions.
    const QString line = TypeName + u'=' + List.join(u',');
    const qsizetype i = IndexOfName(TempFileExts, TypeName);
    if (i >= 0)
        TempFileExts[i] = line;
    else
        TempFileExts << line;
}

QStringList TypeExtensions(const QStringList &TempFileExts, const QString &TypeName)
{
    const qsizetype i = IndexOfName(TempFileExts, TypeName);
    if (i < 0)
        return {};
    QStringList result;
    // Blank and whitespace-only items are dropped and the rest are trimmed: "HTML=htm, html,, "
    // gives htm and html. A type with no line gives an empty list.
    for (const QString &e : TempFileExts.at(i).mid(TypeName.size() + 1).split(u',', Qt::SkipEmptyParts))
        if (!e.trimmed().isEmpty())
            result << e.trimmed();
    return result;
}

// ---------------------------------------------------------------------------
// Browsers

const QList<TStandardBrowser> &StandardBrowsers()
{
    // Order matters. DefaultBrowserItems lists these at positions 1 to 4, DefaultBrowserPath maps
    // those positions to StandardPaths, and DetectStandardBrowsers fills its four entries in the
    // same order.
    static const QList<TStandardBrowser> list = {
        {QStringLiteral("Edge"), QStringLiteral("microsoft-edge")},
        {QStringLiteral("Mozilla Firefox"), QStringLiteral("firefox")},
        {QStringLiteral("Opera"), QStringLiteral("opera")},
        {QStringLiteral("Google Chrome"), QStringLiteral("google-chrome")},
    };
    return list;
}

QStringList DefaultBrowserItems(const QStringList &AdditionalBrowsers)
{
    // Position 0 is "Associated" and positions 1 to 4 are the standard browsers. Then comes one
    // item per additional "Name=Path" line, named by the text before '=' or by the whole line when
    // it has none.
    QStringList items{QStringLiteral("Associated")};
    for (const TStandardBrowser &b : StandardBrowsers())
        items << b.Name;
    for (const QString &line : AdditionalBrowsers) {
        const qsizetype p = line.indexOf(u'=');
        items << (p >= 0 ? line.left(p) : line);
    }
    return items;
}

int DefaultBrowserSelection(int Remembered, int Stored, int Count)
{
    // A remembered choice wins over the stored one, and anything outside 0 to Count-1 falls back
    // to 0. (-1, 7, 6) gives 0, and (2, 4, 6) gives 2.
    const int index = Remembered >= 0 ? Remembered : Stored;
    return index >= 0 && index < Count ? index : 0;
}

QString DefaultBrowserPath(int Index, const QStringList &StandardPaths, const QStringList &AdditionalBrowsers)
{
    // Position 0, the associated browser, has no path. Positions 1 to 4 read StandardPaths, and
    // positions from 5 on read the additional lines, so Index 6 gives the text after '=' in the
    // second line. value() yields an empty string for any missing entry.
    if (Index <= 0)
        return {};
    if (Index <= 4)
        return StandardPaths.value(Index - 1);
    const QString line = AdditionalBrowsers.value(Index - 5);
    const qsizetype p = line.indexOf(u'=');
    return p >= 0 ? line.mid(p + 1) : QString();
}

QStringList DetectStandardBrowsers(const QStringList &Current, bool Defaults)
{
    QString ie, firefox, opera, edge, chrome;
    FindInstalledBrowsers(ie, firefox, opera, edge, chrome, Defaults);
    // The found paths are reordered to match StandardBrowsers. A browser not found keeps its
    // Current entry, or an empty string when Current is shorter, so the result always has four
    // entries.
    const QString found[4] = {edge, firefox, opera, chrome};
    QStringList result;
    for (int i = 0; i < 4; ++i)
        result << (found[i].isEmpty() ? Current.value(i) : found[i]);
    return result;
}

// ---------------------------------------------------------------------------
// External programs and folder mappings

QString NextToolId(const QStringList &Ids)
{
    // The next id is one above the largest numeric id, and ids that are not numbers are ignored.
    // {"3", " 10", "x"} gives "11", and an empty list gives "1".
    qlonglong top = 0;
    for (const QString &id : Ids) {
        bool ok = false;
        const qlonglong v = id.trimmed().toLongLong(&ok);
        if (ok && v > top)
            top = v;
    }
    return QString::number(top + 1);
}

QString NormalizeToolParams(const QString &Params)
{
    // Only the exact parameter %file is wrapped in quotes. Any other parameter, including one that
    // merely contains %file, is returned unchanged.
    return Params == u"%file" ? QStringLiteral("\"%file\"") : Params;
}

QString CheckToolEntry(const QString &Title, const QString &Path)
{
    // An empty result means the entry may be stored; otherwise the result is the message to show.
    return Title.isEmpty() || Path.isEmpty() ? S(MsgToolNameAndPath) : QString();
}

void NormalizeFolderMapping(QString &LocalPath, QString &WebPath)
{
    // Both branches end the local path with '/'. An FTP path (prefix "ftp" in any case) first has
    // a trailing '|' turned into '/': "FTP::site|" becomes "FTP::site/", and "docs" becomes
    // "docs/".
    if (LocalPath.startsWith(QStringLiteral("ftp"), Qt::CaseInsensitive)) {
        if (LocalPath.endsWith(u'|'))
            LocalPath[LocalPath.size() - 1] = u'/';
        if (!LocalPath.endsWith(u'/'))
            LocalPath += u'/';
    } else if (!LocalPath.endsWith(u'/')) {
        LocalPath += u'/';
    }
    // An empty web path becomes the root "/", and any other web path gets a trailing '/'.
    if (WebPath.isEmpty())
        WebPath = QStringLiteral("/");
    else if (!WebPath.endsWith(u'/'))
        WebPath += u'/';
}

// ---------------------------------------------------------------------------
// Colours page

void ApplyStyleToAllOther(const QList<TEasyEditorParser *> &Parsers, const TEasyParserStyle &Style,
                          const QString &Token, bool SourceIsHTML)
{
    const QString d = Style.Description;
    const bool dIsHtml = d.startsWith(QStringLiteral("HTML"));
    // Copied first: Style may be one of the styles visited.
    const TEasyColor bk = Style.Color(), fg = Style.FontColor();
    const TEasyFontStyles fs = Style.FontStyle();
    for (TEasyEditorParser *p : Parsers) {
        if (!p)
            continue;
        TEasyParserStyles &styles = p->Styles();
        for (int i = 0; i < styles.Count(); ++i) {
            TEasyParserStyle &s = styles.GetItem(i);
            // A style changes when its Name equals Token or its Description equals the source's,
            // provided its own Description does not start with "HTML". With SourceIsHTML, a
            // Description match applies to any style, and so does a Name match unless the source's
            // Description starts with "HTML". For example, an HTML source described "Comment" with
            // Token "x" recolours every style described "Comment" or named "x".
            const bool byName = s.Name == Token, byDesc = s.Description == d;
            const bool apply = (SourceIsHTML && byName && !dIsHtml) || (SourceIsHTML && byDesc) ||
                               ((byName || byDesc) && !s.Description.startsWith(QStringLiteral("HTML")));
            if (apply) {
                s.SetColor(bk);
                s.SetFontColor(fg);
                s.SetFontStyle(fs);
            }
        }
    }
}

void CopyParserForPreferences(const TEasyEditorParser &Source, TEasyEditorParser &Target)
{
    // Copies the rules and tag, then pairs styles by index up to the shorter count, so both
    // parsers must list styles in the same order; extra target styles are left untouched. Unlike
    // CopyParserStyles, this also copies each Description.
    Target.SetRules(Source.Rules());
    SetParserTag(Target, ParserTag(Source));
    const TEasyParserStyles &from = Source.Styles();
    TEasyParserStyles &to = Target.Styles();
    for (int i = 0; i < from.Count() && i < to.Count(); ++i) {
        to.GetItem(i).SetColor(from.GetItem(i).Color());
        to.GetItem(i).SetFontColor(from.GetItem(i).FontColor());
        to.GetItem(i).SetFontStyle(from.GetItem(i).FontStyle());
        to.GetItem(i).Description = from.GetItem(i).Description;
    }
}

void CopyParserStyles(const TEasyEditorParser &Source, TEasyEditorParser &Target)
{
    const TEasyParserStyles &from = Source.Styles();
    TEasyParserStyles &to = Target.Styles();
    // Only colours and font style are copied, by index up to the shorter count. Description and
    // rules stay as they are.
    to.BeginUpdate();
    for (int i = 0; i < from.Count() && i < to.Count(); ++i) {
        to.GetItem(i).SetColor(from.GetItem(i).Color());
        to.GetItem(i).SetFontColor(from.GetItem(i).FontColor());
        to.GetItem(i).SetFontStyle(from.GetItem(i).FontStyle());
    }
    to.EndUpdate();
}

// ---------------------------------------------------------------------------
// OK and Apply

void RunPreferencesOk(const TPrefsOkSteps &Steps, const TPrefsOkState &State)
{
    // A step left unset is skipped, so callers fill in only the steps they need.
    auto run = [](const std::function<void()> &F) {
        if (F)
            F();
    };
    // Controls go into settings first so each later step sees the new values, and SaveSettings
    // runs last to store them all.
    run(Steps.ControlsToSettings);
    run(Steps.StoreFileTypes);
    run(Steps.StoreLists);
    run(Steps.LoadToolsMenu);
    run(Steps.LoadBrowserMenu);
    run(Steps.RebuildDialogFilters);
    run(Steps.StoreBrowsers);
    (State.Dark ? ColorsDark : Colors) = State.Swatches;
    run(Steps.SetGeneralColors);
    run(Steps.StoreEditorSettings);
    // Tab close buttons are refreshed only when the setting actually changed.
    if (State.ShowTabClose != ShowTabClose) {
        ShowTabClose = State.ShowTabClose;
        run(Steps.RefreshTabCloseButtons);
    }
    run(Steps.StorePrinting);
    if (State.ColorsPageShown)
        run(Steps.CopyParserStyles);
    run(Steps.SetSpellCheckMark);
    run(Steps.RefreshEditors);
    if (State.NeedAssoc)
        run(Steps.ApplyFileAssociations);
    run(Steps.RefreshCodePanels);
    run(Steps.SetInterfaceLanguage);
    run(Steps.SaveSettings);
}
