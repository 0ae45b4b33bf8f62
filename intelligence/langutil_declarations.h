#pragma once
// One CSS declaration block read and edited as text: the block around a
// position, the declaration under the caret, every declaration, a property
// got, set, added or removed with the rest of the text kept as written, a
// value split into its parts, and the colour values of a text.
//
// Positions are 1-based. Values are read past quoted strings and
// parenthesised groups, so a ";" inside «url(data:...;base64,...)» or a
// string does not end them.
#include <QString>
#include <QStringList>

struct TStyleData
{
    int StyleStart = 0;          // the block's "{" (set by the caller)
    int StyleEnd = 0;            // the "}" closing it
    QString Style;               // between "{" and "}"
    QString SearchParam;         // property looked for, lower case (or taken from the caret)
    QStringList SearchValueMatch; // optional value prefixes (exact case)
    QString SearchValue;         // trimmed
    int SearchParamStart = 0;    // where the declaration begins (after the previous one)
    int SearchParamLength = 0;   // through its ";" when it has one
    int SearchValueStart = 0;    // 0 when nothing was found
    int SearchValueLength = 0;
    int LastParamEnd = 0;        // where the last declaration read ends
    QStringList *Params = nullptr; // optional, the caller's: "name=value" per declaration
    bool EndSemiColon = true;    // the last declaration ends with ";" (or the block is empty)
    bool Multiline = false;      // the block holds a CR LF
};

// The "{" of the block Position is in, else 0.
int FindEnclosingRuleStart(const QString &Text, int Position);
// Reads the block at Data.StyleStart; Caret (a position, or -1) names the
// declaration to find. True when the closing "}" was found.
bool ParseStyleData(const QString &Text, TStyleData &Data, int Caret);
// The value of a property (Name lower case) in declarations without braces.
QString GetStyleProperty(const QString &Declarations, const QString &Name);
// Replaces, adds or (with an empty Value) removes a property. Everything
// else of the text stays as written; a text that cannot be read is left as
// it is.
void SetStyleProperty(QString &Declarations, const QString &Name, const QString &Value);
void SplitCssValueBySpaces(const QString &Value, QStringList &Parts);
void SplitCssValueByCommas(const QString &Value, QStringList &Parts);
// The colour at Position ("#RRGGBB"), or "" when there is none.
QString GetColorValueAt(const QString &Text, int Position);
// The colours of every colour declaration of a page's style elements (of
// the whole text when it has none), normalised.
void CollectStyleColors(const QString &Text, QStringList &Colors);
