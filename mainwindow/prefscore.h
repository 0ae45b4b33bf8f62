#pragma once
// What the preferences dialog decides without a window: the page tree and
// its page names, the table of controls and the settings they edit, the
// working copy of the file types' extensions, the default-browser list, the
// tool and folder-mapping entries, "apply style to all languages" and the
// ordered steps of OK / Apply.
//
// Page names: a top-level page is named by its caption ("General"), a page
// under a group by the group caption, " - " and its own caption
// ("Text Editor - Colors").
#include "constants.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <variant>

class TEasyEditorParser;
class TEasyParserStyle;

// ---------------------------------------------------------------------------
// Page tree

// Images of the tree nodes.
inline constexpr int PrefImageClosed = 0;
inline constexpr int PrefImageOpen = 1;
inline constexpr int PrefImagePage = 2;

struct TPrefNode
{
    QString Caption;
    int Parent = -1;      // index of the group node, -1 at the top
    QList<int> Children;  // in tree order
    int ImageIndex = PrefImagePage;
};

class TPrefPageTree
{
public:
    // Nodes in tree order (a group directly followed by its children).
    QList<TPrefNode> Nodes;
    // The page book's pages in order, by name.
    QStringList Pages;

    int AddNode(const QString &Caption, int Parent, int ImageIndex);
    // Its caption, or for a child its parent's caption, " - " and its caption.
    QString NodePath(int Node) const;
    // The first node in tree order whose path is Name; -1 when none.
    int GetItemByName(const QString &Name) const;
    // The nodes SelectPage(Name) selects, in tree order: with no " - " in
    // Name the top-level nodes captioned Name, else the children captioned
    // after the first " - " of a group captioned before it.
    QList<int> NodesForSelectPage(const QString &Name) const;

    // The page a selected node shows: its path, or for a group with
    // children the group's caption, " - " and its first child's caption.
    // When the page book has a page of that name: that page and an empty
    // file-type name; otherwise the page named before the first " - " and
    // the file-type name after it. Page is -1 when neither exists.
    struct TTarget
    {
        int Page = -1;
        QString FileType;
    };
    TTarget TargetOfNode(int Node) const;

    // Gives the page FromS and its node the text ToS: nothing when ToS
    // equals FromS or no node has the path FromS; a page of that name is
    // renamed ToS; a child's caption becomes ToS without everything up to
    // the first " - ", a top-level node's caption ToS.
    void TranslateItemAndPage(const QString &ToS, const QString &FromS);
};

// The tree as the dialog builds it: the twelve groups and their pages, one
// Document Types child per file-type name (image 2).
TPrefPageTree BuildPreferencesTree(const QStringList &FileTypeNames);

// Translates pages and nodes through Translate (English text -> the text of
// the interface language; return the text itself when there is none), each
// child before its group, so that a group's new caption never hides its
// children. A child's text is the translated group, " - " and the
// translated child caption.
void TranslatePreferencesTree(TPrefPageTree &Tree, const std::function<QString(const QString &English)> &Translate);

// The caption bar: a blank and the page name with every " - " shown as
// " » "; for the Document Types page with a file type, " » " and the type.
QString PrefCaptionBarText(const QString &PageName, const QString &FileType = QString());

// ---------------------------------------------------------------------------
// Control table

enum class TPrefKind {
    Bool,         // check box
    BoolInverted, // check box checked while the setting is false
    Int,          // spin box from Min to Max
    Index,        // drop-down list, the item index
    Text,         // edit box
    EditList,     // editable drop-down list offering Choices, the text
    ListText,     // drop-down list, the selected text
    Choice,       // radio buttons, the index of the checked one
    ChoiceBool,   // two radio buttons: the first true, the second false
};

using TPrefVariable = std::variant<bool *, int *, QString *>;

struct TPrefControl
{
    QString Page;      // page name
    QString Control;   // control name
    QString Caption;   // caption shown (the "&" marks the accelerator)
    QString Key;       // stored key ("Settings", "Files", ...)
    QString Value;     // stored value name
    TPrefKind Kind;
    TPrefVariable Variable;
    QStringList Choices; // Index, EditList, Choice, ChoiceBool: the items
    int Min = 0;
    int Max = 0;
    int MaxLength = 0; // Text, EditList: 0 for no limit
};

// Every control of the pages that edits one setting directly, page by page
// in page order, each page's controls in their order on the page.
const QList<TPrefControl> &PreferenceControls();
// The rows of one page.
QList<const TPrefControl *> PreferenceControlsOfPage(const QString &Page);

// The twelve editor colours edited through swatches.
struct TPrefColor
{
    QString Page;
    QString Control;
    QString Caption;
    std::uint32_t TEditorColors::*Field;
};
const QList<TPrefColor> &PreferenceColors();

// ---------------------------------------------------------------------------
// Document Types

// "name=ext,ext" for every file type, in table order.
QStringList BuildTempFileExts(const QList<TSupportedFileType> &Types);
// Replaces every type's extensions by its value in TempFileExts.
void ApplyTempFileExts(const QStringList &TempFileExts, QList<TSupportedFileType> &Types);
// "&Add": Text without double quotes, "<none>" when empty; false (a beep)
// when List holds it already, else it is appended.
bool AddTypeExtension(QStringList &List, const QString &Text);
// Stores List as comma text under the type's name.
void TypesChanged(QStringList &TempFileExts, const QString &TypeName, const QStringList &List);
// The comma text of a type split into its extensions.
QStringList TypeExtensions(const QStringList &TempFileExts, const QString &TypeName);

// ---------------------------------------------------------------------------
// Browsers

// The four standard browser rows.
struct TStandardBrowser
{
    QString Name;        // "Edge", "Mozilla Firefox", "Opera", "Google Chrome"
    QString DefaultName; // program name when none is installed
};
const QList<TStandardBrowser> &StandardBrowsers();

// The default-browser list: "Associated", "Edge", "Mozilla Firefox",
// "Opera", "Google Chrome", then the title of every additional browser
// ("title=path" lines).
QStringList DefaultBrowserItems(const QStringList &AdditionalBrowsers);
// The selection after a rebuild: Remembered when one was selected (>= 0),
// else Stored; 0 when that is beyond the list.
int DefaultBrowserSelection(int Remembered, int Stored, int Count);
// The program of entry Index: empty for 0, the standard row's path for 1
// to 4, the additional browser Index - 5 (empty when missing) after.
QString DefaultBrowserPath(int Index, const QStringList &StandardPaths, const QStringList &AdditionalBrowsers);

// Auto Detect (Defaults false) and Reset (Defaults true): the four row paths
// after looking the browsers up; a row whose browser is not found keeps
// Current (Auto Detect) or gets the bare program name (Reset).
QStringList DetectStandardBrowsers(const QStringList &Current, bool Defaults);

// ---------------------------------------------------------------------------
// External programs and folder mappings

// The next free tool ID: the largest ID read as a decimal number (others
// count 0) plus one.
QString NextToolId(const QStringList &Ids);
// The parameters as stored: exactly "%file" becomes it in double quotes.
QString NormalizeToolParams(const QString &Params);
// The tool editor's check: empty when acceptable, else the message.
QString CheckToolEntry(const QString &Title, const QString &Path);
inline constexpr char16_t MsgToolNameAndPath[] = u"Please specify Name and Path field values.";

// A folder mapping as the editor stores it: an FTP location ("ftp..." in
// any case) ends in "/" (a final "|" becomes "/"), a local folder in "/";
// an empty web path becomes "/", any other ends in "/".
void NormalizeFolderMapping(QString &LocalPath, QString &WebPath);

// ---------------------------------------------------------------------------
// Colours page

// Gives every style of every parser (Current among them) the colours and
// font style of Style when: (SourceIsHTML, the style's name is Token and the
// description of Style does not begin with "HTML"), or (SourceIsHTML and
// the style's description equals it), or ((name is Token or the
// description equals it) and the style's description does not begin with
// "HTML").
void ApplyStyleToAllOther(const QList<TEasyEditorParser *> &Parsers, const TEasyParserStyle &Style,
                          const QString &Token, bool SourceIsHTML);
// Copies the rules, the custom-script mark and every style's colours, font
// style and description of Source into Target.
void CopyParserForPreferences(const TEasyEditorParser &Source, TEasyEditorParser &Target);
// Copies only the styles' colours and font styles, index by index.
void CopyParserStyles(const TEasyEditorParser &Source, TEasyEditorParser &Target);

// ---------------------------------------------------------------------------
// OK and Apply

// The services OK and Apply call, in the order they run. Each may be empty.
struct TPrefsOkSteps
{
    std::function<void()> ControlsToSettings;   // the page controls' settings
    std::function<void()> StoreFileTypes;       // extensions from TempFileExts
    std::function<void()> StoreLists;           // tools, browsers, dialog types, mappings, auto-replace
    std::function<void()> LoadToolsMenu;
    std::function<void()> LoadBrowserMenu;
    std::function<void()> RebuildDialogFilters;
    std::function<void()> StoreBrowsers;        // default browser, standard paths, remaining settings
    std::function<void()> SetGeneralColors;     // the current set from the matching set
    std::function<void()> StoreEditorSettings;  // highlighting ... bracket settings
    std::function<void()> RefreshTabCloseButtons;
    std::function<void()> StorePrinting;
    std::function<void()> CopyParserStyles;     // private parsers into the shared ones
    std::function<void()> SetSpellCheckMark;    // SpellAutoCheck, PHPTag
    std::function<void()> RefreshEditors;
    std::function<void()> ApplyFileAssociations;
    std::function<void()> RefreshCodePanels;    // objects, inspector, code features, parser
    std::function<void()> SetInterfaceLanguage;
    std::function<void()> SaveSettings;
};

struct TPrefsOkState
{
    TEditorColors Swatches;      // the twelve swatch colours
    bool Dark = false;           // the dark interface is active
    bool ShowTabClose = false;   // the box's state
    bool ColorsPageShown = false;
    bool NeedAssoc = false;
};

// Runs OK / Apply: steps 1-6, the swatches into ColorsDark (Dark) or
// Colors then SetGeneralColors, the editor settings, ShowTabClose written
// and the tab buttons refreshed only when it changed, printing, the parser
// styles only when the Colors page was shown, spelling, editors,
// associations only when the list changed, panels, language, SaveSettings
// last.
void RunPreferencesOk(const TPrefsOkSteps &Steps, const TPrefsOkState &State);
