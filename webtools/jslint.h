#pragma once
// The JavaScript check with JSHint, the parts without the page: what text
// is linted (a JavaScript document whole, in a markup document the script
// block at the caret with every other line emptied so that line and column
// numbers stay the document's), which options file applies, and the reading
// of the checker's JSON reply.
#include "syntaxcheck.h"

#include <QString>
#include <QStringList>

struct TJsLintText
{
    bool Started = false; // there is something to lint
    QStringList Lines;
};

// Lines: the document's lines. SelStart and SelLength are flat positions
// (0-based, each line break counting two, as the editor gives them). A
// background check (Background) skips a PHP document's script block that
// holds "<?".
TJsLintText JsLintText(int DocType, const QStringList &Lines, int SelStart, int SelLength, bool Background);

// The options file of a check. Program: the program's own ".jshintrc";
// UserSettings: the user's settings folder's ".jshintrc" (wins when it
// exists). In the background, the document's folder and then each parent up
// to the root is searched for a ".jshintrc" first.
QString JsHintOptionsFile(const QString &Program, const QString &UserSettings, const QString &DocumentFile,
                          bool Background);

// Longest reply text read, and its UTF-8 size limit.
inline constexpr int JsLintReplyMaxChars = 400000;
inline constexpr int JsLintReplyMaxBytes = 1000000;

// Reads JSHint's reply ({"errors": [{line, character, code, reason}]}):
// true when it was read (Messages may be empty, also for text that is not
// such an object), false when it is too long. Entries that are not objects
// (null) are skipped; a missing line or character reads 0.
bool ParseJsLintResults(const QString &Reply, QList<TLintMessage> &Messages);
