#pragma once
// The Inspector's logic: the tag or the CSS rule at the caret as rows of a
// property grid (built from the language definition files), the editor each
// row gets, the entries of the value lists, the values found in the text
// spread over the rows (shorthands over their parts) and put together again,
// and what an edited value writes back into the document.
//
// No widgets here: the panel (webtools/ui/paninspector) shows the rows and
// reports edits; everything it asks of the document goes through TInspector's
// environment functions.
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TCustomDataFile;
class TMemDataFile;
struct TTagData;

// The editor a row gets from its value kinds.
enum class TInspectorEditor
{
    Text,
    List,
    FileUrl,
    ImageUrl,
    Color,
    FontFamily,
    TextShadow,
    BoxShadow,
    Gradient,
    CheckBox,
    StyleAttribute,
};

// A value kind edited as a number with a unit: "<length>", "Length...",
// and the units ("px|em|...") of the definition file's "%units" section.
struct TNumberType
{
    QString Name;
    QString Title;
    QString Typestr;
};
using TNumberTypes = std::array<TNumberType, 9>;

// The nine kinds with their titles and no units.
TNumberTypes DefaultNumberTypes();
// The same with the units of section "%units" of a CSS definition file.
TNumberTypes ReadNumberTypes(const TCustomDataFile &Css);
// The index of the kind named Name, -1 when none.
int NumberTypeIndex(const TNumberTypes &Types, const QString &Name);

// A definition file read once per path and modification time; nullptr when
// the file does not exist.
std::shared_ptr<const TMemDataFile> InspectorDataFile(const QString &Path);

// The program's file of a CSS profile (one the profile list names, else the
// default profile's).
QString InspectorCssProfileFile(const QString &Profile);

// The editor and hint of a row with the kinds text Kinds, whose kinds
// resolve to Resolved. Css: the rows of a CSS rule are shown. The class and
// id names and the font names are asked only when the row needs them.
struct TInspectorEditorChoice
{
    TInspectorEditor Editor = TInspectorEditor::Text;
    QString Hint;
};
TInspectorEditorChoice ChooseInspectorEditor(const QString &Kinds, const QString &Resolved, bool Css,
                                             const TNumberTypes &Types,
                                             const std::function<QStringList(int Kind)> &SelectorNames,
                                             const std::function<QStringList()> &FontNames);

// The entries of a row's drop-down list, from its hint.
QStringList InspectorListEntries(const QString &Hint, const TNumberTypes &Types);

// What choosing a list entry does.
enum class TListChoice
{
    Value,       // the entry is the value
    Color,       // "Select Color..."
    File,        // "Select File..."
    Image,       // "Select Image..."
    TextShadow,  // "Text Shadow..."
    BoxShadow,   // "Box Shadow..."
    Gradient,    // "Gradient..."
    Percentage,  // "Percentage..."
    Number,      // a number kind's title; NumberType is its index
};
TListChoice InspectorListChoice(const QString &Entry, const TNumberTypes &Types, int &NumberType);

// Whether a vendor-prefixed property is outdated: all six browsers of its
// unprefixed name's compatibility section support it from an old version.
bool IsOutdatedVendorProperty(const TCustomDataFile &Compat, const QString &Property);

// The kind of one word of a shorthand value, judged for the part Caption.
QString ShorthandWordKind(const QString &Word, const QString &Caption, const TNumberTypes &Types);

// One part of a shorthand: its caption and hint, and its value.
struct TShorthandPart
{
    QString Caption;
    QString Hint;
    QString Value;
};
// Spreads the value of the shorthand Caption over its parts (every part's
// Value is set). False when the value cannot be spread without losing a
// word (a "border-radius" with "/", a word no part takes): the parts are then
// left empty and are not to be edited.
bool SpreadShorthand(const QString &Caption, const QString &Value, std::vector<TShorthandPart> &Parts,
                     const TNumberTypes &Types);
// The shorthand's value from its parts' values, in order; a "font"'s
// "line-height" part (by PartCaptions) goes after a "/".
QString JoinShorthand(const QString &Caption, const QStringList &PartValues, const QStringList &PartCaptions);

// The value a file picked for a row writes: relative to the document's
// folder (Relative, from MakeDocumentRelativePath) with forward slashes when
// the file is inside the document's folder tree; otherwise the file's URL
// (an image: its full path); in CSS inside "url(" and ")".
QString InspectorFileValue(const QString &Path, const QString &Relative, bool Image, bool Css);

// The style attribute's text as it is written into the tag: double quotes
// become single quotes unless the text holds a single quote (then they are
// left for the attribute writer to escape).
QString StyleAttributeText(const QString &Declarations);

// One row of the grid.
struct TInspectorRow
{
    bool Category = false;
    QString Name;       // category rows: "InspectorGroup_" + group key
    QString Caption;    // category caption, attribute or property name
    QString Value;
    QString Hint;
    QString Kinds;
    int ImageIndex = -1;
    TInspectorEditor Editor = TInspectorEditor::Text;
    bool Vendor = false;   // drawn in the grey vendor style
    bool Color = false;    // drawn with a colour swatch
    bool ReadOnly = false; // a part of a shorthand whose value could not be spread
    bool Expanded = false;
    int Parent = -1;
    std::vector<int> Children;
};

// The Inspector's state and its loads, fills and write-backs.
class TInspector
{
public:
    // What the inspector asks of the program.
    struct TEnvironment
    {
        QString DataFolder;                     // with or without a trailing "/"
        std::function<QString()> CssProfile;    // "CSS Actual"
        // The profile's file; without it DataFolder/cssdefs/PROFILE.ini.
        std::function<QString(const QString &Profile)> CssProfileFile;
        std::function<QString()> DoctypeName;   // "HTML 5"
        std::function<bool()> Sort;             // the "InspectorSort" setting
        std::function<bool()> UpperCaseAttributes; // keep the definitions' upper case
        // The tag at the caret from the document's cached code context:
        // its name and "<" (1-based; 0 when none) and its "name=value" lines.
        std::function<bool(QString &TagName, int &TagStart, QStringList &Params)> TagAtCaret;
        std::function<QStringList(const QString &TagName, int Kind)> SelectorNames;
        std::function<QStringList()> FontNames;
        // The write-backs, each one undo step; false when nothing changed.
        std::function<bool(const QString &Name, const QString &Value)> SetTagAttribute;
        std::function<bool(const QString &Name, const QString &Value)> SetCssProperty;
        // Where the tag or rule at the caret begins now (1-based, 0 when
        // none): a write-back goes only to the tag or rule that was loaded.
        std::function<int()> TagStartAtCaret;
        std::function<int()> RuleStartAtCaret;
    };

    // What the panel is told.
    struct TView
    {
        std::function<void()> BeginReset;
        std::function<void()> EndReset;
        std::function<void(int Row)> ValueChanged;
        std::function<void(int Row)> FocusRow;   // with its ancestors expanded
        std::function<void()> Layout;            // a visibility or the title changed
        std::function<void()> CancelEdit;
    };

    explicit TInspector(TEnvironment Environment);

    TView View;

    // Fields the panel reads.
    QString CurrentItem;
    int CurrentType = 0; // 0 nothing, 1 a tag, 3 a CSS declaration block
    bool LockMain = false;
    bool LockReload = false;
    TNumberTypes NumberTypes = DefaultNumberTypes();
    std::array<QString, 6> csstatus; // CH, IE, FF, SF, iP, OP of the focused property
    bool FlagCSSButtonClick = false;
    QString ValueString;
    bool FlagCSSValueMode = false;
    QStringList FExpandedItems;

    bool TitleVisible = false;
    QString TitleText;
    bool GridVisible = true;
    bool ToolbarVisible = false;
    bool PanelCSSVisible = false;
    bool StatusMarked = false;

    const std::vector<TInspectorRow> &Rows() const { return FRows; }
    const std::vector<int> &TopRows() const { return FTop; }
    std::vector<TInspectorRow> &MutableRows() { return FRows; }
    // Every row, depth first (the grid's order).
    std::vector<int> GridOrder() const;
    int FocusedRow() const { return FFocused; }
    // Whether the row's value may be edited.
    bool Editable(int Row) const;

    // The entries points of the panel.
    void TryLoadHTMLTag(const QString &Text);
    void TryLoadCSS(const QString &Text, int Pos, bool InHtml);
    void LoadInspector(const QString &AName, int AType, const QString &Text);
    void FillValues(const QStringList &Params, const QString &ParamToSelect, const QString &ValueToSelect);
    void ClearInspector();
    void HideInspector();

    // The focused row changed (the panel's current index): fills csstatus.
    void SetFocusedRow(int Row);
    // The property whose compatibility is shown for Row ("" for a category).
    QString CompatibilityName(int Row) const;
    bool CompatibilityFileExists() const;

    // The row's text as edited (EditorText for the focused row being
    // edited) is written back; returns true when the document changed.
    bool PostValue(int Row, const QString &EditorText);
    // The style-attribute mode: the focused row's value is loaded as CSS.
    void EnterStyleMode();
    // "Sort" flipped: reloads (Refresh: the program's inspector refresh).
    void ToggleSort(const std::function<void()> &Refresh);
    // The captions of the expanded category rows are remembered.
    void RememberExpanded();
    void SetExpanded(int Row, bool Expanded);

    QString CssDefinitionPath() const;
    QString CompatPath() const;
    QString HtmlDefinitionPath() const;

private:
    int AddRow(TInspectorRow Row, int Parent);
    int FindParentRow(const QString &ParentName) const;
    TInspectorRow MakeRow(const TCustomDataFile &Defs, const QString &Caption, const QString &Kinds) const;
    void BuildHtmlRows(const QString &TagName);
    void BuildCssRows();
    void SpreadRun(int Parent);

    TEnvironment Env;
    std::vector<TInspectorRow> FRows;
    std::vector<int> FTop;
    QHash<QString, int> FCategories; // component name -> row
    int FFocused = -1;
    int FLoadedStart = 0; // the loaded tag's "<" or rule's "{" (1-based)
};
