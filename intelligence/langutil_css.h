#pragma once
// The CSS style model: a style sheet (a ".css" file, a "<style>" block, SASS
// or LESS read the same way) as a flat list of rules, each with its selector,
// the at-rule it sits in, its positions, declarations and custom properties;
// and one selector split into its compound parts.
//
// A single forward scan without a syntax tree. Positions are 1-based into
// the text given. Malformed CSS yields fewer or odd rules, never an error;
// unterminated comments, strings and blocks run to the end of the text.
#include <QList>
#include <QString>
#include <QStringList>

struct TCSSProperty
{
    int PropertyNameStart = 0;
    int PropertyNameEnd = 0;   // just after the name
    int PropertyValueStart = 0;
    int PropertyValueEnd = 0;  // the ";", "}" or end of text that ended the value
    int PropertyValueAndSeparatorEnd = 0; // PropertyValueEnd, + 1 after a ";"
    QString ColumnSeparator;   // from after the name through ":" and the blanks after it
    QString PropertyName;      // as written
    QString PropertyValue;     // trimmed
};
Q_DECLARE_TYPEINFO(TCSSProperty, Q_RELOCATABLE_TYPE);
using TCSSProperties = QList<TCSSProperty>;

struct TCSSVariable
{
    int VarStart = 0;
    int VarEnd = 0; // just after the name
    QString VarName; // with its "--"
    bool IsRef = false; // a reference inside "var(", else a definition
};
Q_DECLARE_TYPEINFO(TCSSVariable, Q_RELOCATABLE_TYPE);
using TCSSVariables = QList<TCSSVariable>;

struct TStyleSelector
{
    QString Name;     // white space runs reduced to one blank, trimmed
    QString Media;    // prelude of the enclosing at-rule, "@" up to "{"
    int SType = 0;    // SelectorKind of Name
    int BlankStart = 0;
    int Start = 0;
    int StyleStart = 0; // the "{" (0 without a block)
    int StyleEnd = 0;   // the "}" (or where the block ended)
    QString FileName;
    TCSSProperties Properties;
    TCSSVariables Variables;
    QList<TStyleSelector> SubStyles; // only from CollectCustomProperties
};
// Members are Qt values and numbers: moved in memory when a list grows.
Q_DECLARE_TYPEINFO(TStyleSelector, Q_RELOCATABLE_TYPE);
using TStyleSelectors = QList<TStyleSelector>;

struct TCSSSelectorPart
{
    QString TagName;
    QStringList ClassNames;
    QString ID;
    QString Relation; // ">", "+", "~"; empty for a descendant blank or the last part
};
using TCSSSelectorParts = QList<TCSSSelectorPart>;

// Per-rule limits.
constexpr int CssMaxDeclarations = 200;
constexpr int CssMaxVariables = 200;
constexpr int CssMaxNameLength = 200;
constexpr int CssMaxValueLength = 1000;

// What the scan keeps of a rule's declaration block: everything, or only its
// custom properties (definitions and var() references) for callers that
// list rules and variables but never read the declarations.
enum class TCssBlockDetail { Full, VariablesOnly };

// The rules of a style sheet. With SplitGroups, each rule is split at its
// top-level commas into one rule per selector (sharing positions and
// declarations), and a rule inside an at-rule is named "sel (@media ...)";
// without it "sel(@media ...)".
// With TCssBlockDetail::VariablesOnly the rules' Properties stay empty; names,
// positions and Variables are the same.
void ParseStyleSelectors(const QString &Text, bool SplitGroups, TStyleSelectors &Selectors,
                         TCssBlockDetail Detail = TCssBlockDetail::Full);
// The rules of every "<style>" element. BlankStart, Start, StyleStart and
// StyleEnd are document positions; declaration and variable positions stay
// relative to their style block.
void GetDocumentStyleSelectors(const QString &Html, bool SplitGroups, TStyleSelectors &Selectors,
                               TCssBlockDetail Detail = TCssBlockDetail::Full);
// One entry per custom property name: its definition (or, until one comes,
// its first reference, marked Media ":ref" and SType 1). With Occurrences
// each entry's SubStyles lists every occurrence.
void CollectCustomProperties(const TStyleSelectors &Selectors, bool Occurrences, TStyleSelectors &Result);
void ParseSelectorParts(const QString &Selector, TCSSSelectorParts &Parts);
// 2 when the selector holds "#", else 1 when it holds ".", else 0.
int SelectorKind(const QString &Selector);
// Past a "(...)" or "[...]" group at Position (nothing moves elsewhere); a
// ";", "{" or "}" ends the group early.
void SkipParenthesisGroup(const QString &Text, int &Position);
void SkipBracketGroup(const QString &Text, int &Position);
