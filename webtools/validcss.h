#pragma once
// The CSS validator: checks a style sheet, or every "style" element of a
// markup page, against a CSS profile ("cssdefs/<profile>.ini" of the data
// folder) and reports errors, warnings and one informational message, each
// with the character range it concerns.
//
// Positions are 1-based character indexes into the text given to
// ValidateCss (0 for the "0 errors, 0 warnings" message). One run is
// self-contained: the profile is read once per run and each property's
// allowed items are cached for the run, so runs on several threads do not
// disturb each other.
#include <QList>
#include <QString>
#include <QStringList>

enum TMsgTYPE
{
    msgError,
    msgWarning,
    msgInfo
};

struct TVldtnMsg
{
    int Start = 0;  // 1-based
    int Length = 0; // characters concerned
    TMsgTYPE MsgType = msgError;
    QString MsgToShow;
    QString str1; // left empty by the CSS validator
};
using TVldtnMsgs = QList<TVldtnMsg>;

struct TCSSVldtnRslt
{
    QString Selector; // the selector or at-rule text before "{", trimmed, as written
    QStringList PropertyNames;
    QStringList PropertyNames2; // reported as declared twice
    int Start = 0;              // 1-based, where the selector text begins
    int Length = 0;             // up to and including the closing "}"
    TVldtnMsgs Messages;
    // Flags: "a" the body is open, "c" closed, "r" a declaration was
    // processed, "n" no further messages are recorded for this rule.
    QString ProcessingState;
};
using TCSSVldtnRslts = QList<TCSSVldtnRslt>;

// Validates Text with the profile file Profile + ".ini" in "cssdefs/" of
// DataFolder. IsMarkup: every "style" element's content in document order;
// otherwise the whole text. NoCss is true (and Results empty) when no CSS
// was found. Results come out last rule first; a text with CSS and nothing
// to report gives one result holding the message "0 errors, 0 warnings"
// (msgInfo, Start 0).
void ValidateCss(const QString &Text, const QString &Profile, bool IsMarkup, TCSSVldtnRslts &Results,
                 const QString &DataFolder, bool &NoCss);

// One scan of one CSS text: puts its results (last rule first) before those
// already in Results, with Offset added to every Start; HasMessages tells whether any message was
// recorded.
void ValidateCssText(const QString &Text, const QString &Profile, const QString &DataFolder, bool &HasMessages,
                     int Offset, TCSSVldtnRslts &Results);

// True when the whole Text is a CSS identifier: a letter or "_" (or "-"
// followed by a letter when LeadingHyphen), then letters, digits, "-", "_"
// or "\".
bool IsCssIdentifier(const QString &Text, bool LeadingHyphen);

// Text with each comment replaced by as many blanks; quoted strings are
// copied unchanged.
QString BlankCssComments(const QString &Text);

// The line (from 1) and column (from 1, tabs counted as one character) of
// the 1-based character Start of Text, where a line break is CR LF, LF or CR.
void CssPositionToLineColumn(const QString &Text, int Start, int &Line, int &Column);
