#pragma once
// The JavaScript code tools as the commands reach them: formatters,
// minifiers and the checker run in the web tools' hidden page. Each starter
// hands the text over and returns at once; the reply comes later, on the
// main thread, to the handler given with it. The web tools install the
// starters they can run; a starter left empty is a tool that is not there
// (the commands then say so).
//
// Lines are the document's lines without their line breaks. With Markup the
// tool works on every style (or script) block of a markup page instead of
// the whole text, Terser on the script block at the caret or the next one.
// A markup page with nothing to work on gets an information message and the
// starter returns false.
#include <QString>
#include <QStringList>

#include <functional>

// What a reply belongs to. For the formatters and minifiers the Result is
// always the document's whole new text (Start -1): on a markup page every
// block's result is already put in place. Original is the document text the
// run started from (every line ended by CR LF, the editor's offsets); a
// result is applied only while the document still holds it (empty: not
// bound, as for a preview sample). BaseLine is the 0-based line of the
// document where the text sent began: an error's "[n]" names line
// BaseLine + n - 1. For the checker Start and Length are the 0-based offsets
// of the script block it checked.
struct TToolBlock
{
    int Start = -1;
    int Length = 0;
    QString Original;
    int BaseLine = 0;
};

// Result: the tool's output (for the checker its JSON answer); Error: the
// tool's error text, empty on success.
using TToolResultHandler =
    std::function<void(const QString &Result, const QString &Error, const TToolBlock &Block)>;

struct TCodeToolHooks
{
    // Prettier on CSS (Mode 2: ".prettierrc.json" after the "CSS Formatter
    // Settings" dialog; 1: the preview options; 0: nothing). False when not
    // started (dialog cancelled).
    std::function<bool(int Mode, TToolResultHandler Handler, const QStringList &Lines, const QString &Language,
                       bool Markup)>
        RunPrettierCss;
    // Prettier on JavaScript (Mode 1: ".jsprettierrc.json" after the "JS
    // Formatter Settings" dialog; 0: the preview options).
    std::function<bool(int Mode, TToolResultHandler Handler, const QStringList &Lines, bool Markup)> RunPrettierJs;
    // CSScomb (Mode 0 ".min.csscomb.json", 1 ".preview.csscomb.json", 2
    // ".csscomb.json" after its options dialog).
    std::function<bool(int Mode, TToolResultHandler Handler, const QStringList &Lines, bool Markup)> RunCSSComb;
    // The CSSO minifier.
    std::function<bool(TToolResultHandler Handler, const QStringList &Lines, bool Markup)> RunCSSO;
    // JSHint on the active document, or on the script block at its caret;
    // Started false when there is nothing to check.
    std::function<bool(int Mode, TToolResultHandler Handler, int DocType, bool &Started)> RunJsHint;
    // The Terser minifier; Started false when there is nothing to minify
    // (a markup page without a script block at the caret).
    std::function<bool(TToolResultHandler Handler, const QStringList &Lines, bool Markup, bool &Started)> RunTerser;
    // The HTML formatter on the lines (Mode 1: the user's options).
    std::function<bool(int Mode, TToolResultHandler Handler, const QStringList &Lines)> RunHTMLBeautify;
};
// The program-wide starters (all empty until installed).
TCodeToolHooks &CodeToolHooks();
