#pragma once
// Lists kept in the settings store and the small list procedures that the
// dialogs share: recent-item lists (values "0", "1", "2" ... of one key, most
// recent first), name=value lists (every string value of one key is a pair),
// comma text, dialog filters and the upgrade of the external-program list.
//
// A list line "name=value" is split at its first "="; a line without "=" has
// an empty name. Indexes are 0-based.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "commatext.h"

// ---- small list procedures ----

// Deletes the last entry while the list has more than N entries.
void TruncateStrings(QStringList &List, int N);
// An empty Text does nothing; a Text not in the list is inserted at the top;
// an equal entry (compared with Cs) is moved to the top.
void PromoteToListTop(QStringList &List, const QString &Text, Qt::CaseSensitivity Cs = Qt::CaseSensitive);
// PromoteToListTop, then TruncateStrings to MaxCount when MaxCount > 0.
void AddToRecentList(QStringList &List, const QString &Text, int MaxCount,
                     Qt::CaseSensitivity Cs = Qt::CaseSensitive);

// Comma text (ParseCommaText, MakeCommaText, GetCommaTextField): see
// commatext.h.

// The name of a "name=value" line (the text before its first "="; empty
// without "=") and its value (the text after it; the whole line without "=").
QString ListLineName(const QString &Line);
QString ListLineValue(const QString &Line);
// The value of the first line whose name equals Name exactly; empty when none.
QString ListValueOf(const QStringList &List, const QString &Name);

// Replaces List with the lines of FileName when the file exists (UTF-8, a
// byte-order mark honoured); true when it was loaded.
bool LoadStringsIfExists(QStringList &List, const QString &FileName);

// "description|mask|" for every "description=mask" line of List, joined: the
// filter text of the file dialogs (it ends with "|").
void BuildDialogFilter(const QStringList &List, QString &Filter);
// The file types of a file dialog: pairs of the name shown and its masks
// ("*.htm;*.html").
using TFileTypeItems = QList<QPair<QString, QString>>;
// Adds one file type per "name|mask" pair of Filter; a name without its mask
// at the end is left out.
void AddFileTypeItems(TFileTypeItems &FileTypes, const QString &Filter);

// Converts the external-program list from its old form "name=program,args"
// to "name=\"program\",\"args\"": for each entry in order, a value that does
// not hold exactly one "," stops the conversion; otherwise the "," becomes
// "\",", a quote is put in front and then the first "=" in it becomes
// "\",\"".
void UpgradeProgramToolEntries(QStringList &List);

// ---- lists in the settings store ----
// Key is an absolute settings key ("\Software\..."); UseFile chooses the
// settings file (see TRegistryAPI).

// Deletes the values "0", "1" ... up to the first missing number, then writes
// the entry at FirstIndex as "0" (when FirstIndex is a valid index) and the
// others in list order. False when Key cannot be opened or created.
bool SaveRecentList(const QStringList &List, const QString &Key, bool UseFile, int FirstIndex = -1);
// SaveRecentList only when List is not empty (an empty list keeps the stored
// one); true when nothing had to be written.
bool SaveRecentListIfAny(const QStringList &List, const QString &Key, bool UseFile, int FirstIndex = -1);
// List = the values "0", "1" ... up to the first missing number. False (and
// List empty) when Key does not exist or reading fails.
bool LoadRecentList(QStringList &List, const QString &Key, bool UseFile);

// Deletes every string value under Key, then writes every line of List as a
// value named after the line's name holding the value of the first line of
// that name (with Unescape, both passed through UnescapeListValue). Lines
// without a name are left out. False when Key cannot be opened or created.
bool SaveNameValueListToSettings(const QStringList &List, const QString &Key, bool Unescape, bool UseFile);
// List = one "name=value" line per string value under Key (with Escape, both
// parts passed through EscapeListValue). False (and List empty) when Key does
// not exist or reading fails.
bool LoadNameValueListFromSettings(QStringList &List, const QString &Key, bool Escape, bool UseFile);
