#pragma once
// The option files of the code tools and what their settings dialogs show:
// each dialog's controls as a plain record, and the mapping between that
// record and the tool's JSON object, keys in the order they are written.
//
// Option files are UTF-8 without a byte-order mark, one line of compact
// JSON. A list choice of -1 is a list with no item chosen: it writes no key.
#include <QString>
#include <QVector>

#include <nlohmann/json.hpp>

using TToolJson = nlohmann::ordered_json;

// ---- Option files

enum class TOptionsFileState
{
    Missing,   // no such file
    Read,      // a JSON object, now in Json
    Unreadable // not UTF-8, not JSON, or not an object; Error says why
};
// Reads File as one JSON object (a UTF-8 byte-order mark is allowed).
TOptionsFileState ReadOptionsFile(const QString &File, TToolJson &Json, QString *Error = nullptr);
// Writes Json as one line of compact JSON, replacing File only once it is
// written in full; false with Error when the file cannot be written.
bool WriteOptionsFile(const QString &File, const TToolJson &Json, QString &Error);
// The error a tool run gives for an option file that exists but cannot be
// used (empty when it is missing or fine); it names the file.
QString OptionsFileProblem(const QString &File);

// ---- CSScomb ("CSS Formatter Settings")

// Spacing list A: "Don't change", "Add line break", "Add space", "Remove
// spaces"; list B: "Don't change", "Remove space", "Add space"; case list:
// "Don't change", "Set to lowercase", "Set to uppercase".
struct TCssCombOptions
{
    bool RemoveEmptyRulesets = false;
    int SpaceBeforeOpeningBrace = 0; // A
    int SpaceAfterOpeningBrace = 0;  // A
    int SpaceBeforeClosingBrace = 0; // A
    bool LinesBetweenRulesets = false;
    int LinesBetweenRulesetsCount = 1;
    int ElementCase = 0;                 // case list
    int SpaceBeforeSelectorDelimiter = 0; // A
    int SpaceAfterSelectorDelimiter = 0;  // A
    int SpaceBeforeCombinator = 0;        // B
    int SpaceAfterCombinator = 0;         // B
    bool AlwaysSemicolon = false;
    int SortOrder = 0; // "Don't sort", "Sort alphabetically", "Default sorting", "Zen sorting"
    bool SortOrderFallback = false;
    int SpaceBetweenDeclarations = 0; // A
    int SpaceBeforeColon = 0;         // B
    int SpaceAfterColon = 0;          // B
    bool VendorPrefixAlign = false;
    int ColorCase = 0;      // case list
    int ColorShorthand = 0; // "Don't change", "Expand colors", "Use shorthand colors"
    int LeadingZero = 0;    // "Don't change", "Remove leading zero", "Add leading zero"
    bool UnitlessZero = false;
    bool SetBlockIndent = false;
    bool IndentWithTab = false; // "Set to a tab", else "Set to spaces:"
    int IndentSize = 4;
    int Quotes = 0; // "Don't change", "Use double quotes", "Use single quotes"
    bool StripSpaces = false;
    bool RemoveComments = false;
};
// The sort orders of the two presets (their "sort-order" values; null when
// the preset file is missing or has none).
struct TCssCombPresets
{
    TToolJson Default;
    TToolJson Zen;
};
TCssCombPresets ReadCssCombPresets(const QString &PresetsFolder);
TToolJson CssCombOptionsToJson(const TCssCombOptions &Options, const TCssCombPresets &Presets);
// Sets the controls the object names; the others keep their state.
void CssCombOptionsFromJson(const TToolJson &Json, TCssCombOptions &Options);

// ---- Prettier ("CSS Formatter Settings", "JS Formatter Settings")

struct TPrettierCssOptions
{
    int OpeningBrace = 0;        // "Add space", "Add line break"
    int SelectorGroups = 0;      // "Add line break", "Wrap long lines", "Don't change"
    int ComplexSelectors = 0;    // "Wrap long lines", "Don't wrap"
    int HexColorCase = 0;        // "Set to lowercase", "Set to uppercase"
    int TabWidth = 2;
    bool UseTabs = false;        // "Set to a tab", else "Set to spaces:"
    int Quotes = 0;              // "Single quotes", "Double quotes"
    int PrintWidth = 80;
};
TToolJson PrettierCssOptionsToJson(const TPrettierCssOptions &Options, const QString &Language);
// EditorTabSize: the spin's value when "tabWidth" is missing or no number.
void PrettierCssOptionsFromJson(const TToolJson &Json, TPrettierCssOptions &Options, int EditorTabSize);

struct TPrettierJsOptions
{
    int BracketSpacing = 0; // "Add space", "Remove space"
    int TrailingComma = 0;  // "Where valid in ES5", "Where possible", "Nowhere"
    int Semicolons = 0;     // "Add semicolons", "Remove semicolons"
    int ArrowParens = 0;    // "Add parentheses", "Avoid parentheses"
    int Quotes = 0;         // "Single quotes", "Double quotes"
    int TabWidth = 2;
    bool UseTabs = false;
    int PrintWidth = 90;
};
TToolJson PrettierJsOptionsToJson(const TPrettierJsOptions &Options);
void PrettierJsOptionsFromJson(const TToolJson &Json, TPrettierJsOptions &Options, int EditorTabSize);

// ---- HTML beautifier ("HTML Formatter Settings")

struct THtmlBeautifyOptions
{
    bool IndentWithTab = false; // "Set to a tab", else "Set to spaces:"
    int IndentSize = 2;
    bool PreserveNewlines = false;
    int MaxPreserveNewlines = 1;
    bool IndentInnerHtml = false;
    bool IndentScripts = false; // "keep"
    bool Unformatted = false;
    QString UnformattedText;
    bool ExtraLiners = false;
    QString ExtraLinersText = QStringLiteral("head,body,/html");
};
TToolJson HtmlBeautifyOptionsToJson(const THtmlBeautifyOptions &Options);
// The indentation keys are never read: those controls follow the editor.
void HtmlBeautifyOptionsFromJson(const TToolJson &Json, THtmlBeautifyOptions &Options);

// ---- JSHint ("JSHint JavaScript Checker")

// One control of the checker's dialog: the JSON key is the rest of its
// name after "cbJSHint_" (check box), "cmbJSHint_" (combo box) or
// "edJSHint_" (spin edit).
struct TJsHintControl
{
    enum TKind
    {
        Check,
        Combo,
        Spin
    };
    TKind Kind = Check;
    QString Key;
    bool Checked = false;
    QString Text;    // combo box
    int Value = 0;   // spin edit
    bool Blank = false;
};
// The key a control's object name stands for; empty when the name has no
// checker prefix. Kind is set from the prefix.
QString JsHintKeyOf(const QString &ObjectName, TJsHintControl::TKind &Kind);
// Loads Json into the controls; Globals gets the names of a "globals"
// object joined by "," (unchanged when there is none).
void JsHintControlsFromJson(const TToolJson &Json, QVector<TJsHintControl> &Controls, QString &Globals);
// Updates Json (keys no control shows stay as they are) from the controls
// and the globals edit. A spin at 0 (or blank) removes its key: the check
// has no limit then (JSHint reads "maxparams": 0 as "no parameters").
void JsHintControlsToJson(TToolJson &Json, const QVector<TJsHintControl> &Controls, const QString &Globals);

// QString <-> std::string (UTF-8).
std::string ToStd(const QString &Text);
QString FromStd(const std::string &Text);
