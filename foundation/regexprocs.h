#pragma once
// Regular-expression helpers over whole texts, and the message hook of the
// search procedures.
//
// Every expression is compiled multi-line and dot-all, caseless on request
// (see pcreregex.h, which also gives the rules of replacement texts).
// Positions handed back are 1-based and count UTF-16 code units, the way
// QString counts characters. Unless a procedure says otherwise, a bad
// pattern or replacement throws PcreRegexError to the caller.
#include "pcreregex.h"
#include "stringprocs.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>


// The window that owns a message box, by its window id (QWidget::winId());
// 0 means no message is shown (callers on worker threads pass 0).
using TSearchWnd = quintptr;

// Shows an information message box owned by Wnd with Caption and Text. The
// GUI library installs the real one with the application object (see
// foundation/ui/uiservices.h); tests install a fake.
using TSearchPromptHook = std::function<void(TSearchWnd Wnd, const QString &Caption, const QString &Text)>;
void SetSearchPromptHook(TSearchPromptHook Hook);
bool SearchPromptHookInstalled();

// Tells the user through the hook that the regular expression is bad
// ("Find" / "The regular expression you entered is incomplete or
// erroneous."); does nothing when Wnd is 0 or no hook is installed.
void ShowRegexInvalidMessage(TSearchWnd Wnd);

// Subject with every match replaced.
QString RegexReplaceAll(const QString &Subject, const QString &Pattern, const QString &Replacement, bool IgnoreCase);

// The text of the first match (an empty match counts); empty when none.
QString RegexFirstMatch(const QString &Subject, const QString &Pattern, bool IgnoreCase);

// Both lists are cleared first. One row per match (empty matches included):
// entry 0 the whole match, entry k group k, up to the highest-numbered group
// that took part in that match, so rows can differ in length. Texts holds
// the texts, Offsets the 1-based positions; a group below the highest that
// took no part has offset 0 and empty text.
void RegexAllMatches(const QString &Subject, const QString &Pattern, bool IgnoreCase, TArrayOfArrayOfInteger &Offsets,
                     TArrayOfArrayOfString &Texts);

// S with "\" doubled first, then each of [ - { } ( ) * + ? . ^ $ | #
// preceded by "\" ("]" stays as it is).
QString RegexEscape(const QString &S);

// The number of UTF-16 code units of the characters that begin in the first
// ByteCount bytes of Utf8Text (a lead byte of four bytes counts two, every
// other byte that is not a continuation byte one); 0 when ByteCount is below
// 1 or longer than the text.
int Utf8OffsetToCharCount(const QByteArray &Utf8Text, int ByteCount);

// The same count made by stepping from lead byte to lead byte by the
// sequence length each lead byte announces (F0 and above four bytes and two
// code units, E0 and above three, C0 and above two, else one byte); 0 under
// the same conditions.
int Utf8BytesToCharCount(const QByteArray &Utf8Text, int ByteCount);

// Subject with every match replaced; Count receives the number of
// replacements. Never throws: on any error the message is shown when Wnd is
// not 0, Count is 0 and Subject comes back unchanged. PreserveCase has no
// effect on regular-expression replacement.
QString RegexReplaceAllCounted(TSearchWnd Wnd, const QString &Subject, const QString &Pattern, bool PreserveCase,
                               bool IgnoreCase, int &Count, const QString &Replacement);
