#pragma once
// Small text procedures shared by every part of the program: searching from
// either end, cutting and splitting, excerpts around a match, key=value lines,
// digit filters, text positions, version comparison, retries and the
// scrambler of stored passwords.
//
// Positions are 1-based character indices into the UTF-16 text; "not found"
// is 0. Comparisons are exact and case-sensitive unless a procedure says
// otherwise.
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Shared array types. An empty array is the same as none.
using TArrayOfString = QStringList;
using TArrayOfArrayOfString = QList<QStringList>; // one row per match, one column per group
using TArrayOfInteger = QList<qint32>;
using TArrayOfArrayOfInteger = QList<QList<qint32>>; // character offsets per match and group
// Search results as consecutive quadruples: 1-based offset, length,
// 1-based line, 1-based column.
using TIntegerArray = QList<qint32>;

// ---- searching -------------------------------------------------------------

// The greatest position P from Start down to 1 at which SubStr lies wholly
// inside S; 0 when none, when Start < 1 or when SubStr is empty.
int LastPosFrom(const QString &SubStr, const QString &S, int Start);
// The last occurrence of SubStr in S (0 when none or SubStr is empty).
int LastPos(const QString &SubStr, const QString &S);
QString ReverseText(const QString &S);
// The last occurrence of SubStr in S, found by searching the reversed texts.
int ReversePos(const QString &SubStr, const QString &S);
// The last occurrence of SubStr that ends at or before Index.
int LastPosBefore(const QString &S, const QString &SubStr, int Index);
// The first occurrence at or after Start (Start < 1 counts as 1).
int PosFrom(const QString &S, const QString &SubStr, int Start);
// Non-overlapping occurrences, searching on from the end of each hit.
int CountSubstr(const QString &SubStr, const QString &S);
// As CountSubstr, but S ends at its first character code 0.
int CountOccurrences(const QString &S, const QString &SubStr);
int CountChar(QChar Ch, const QString &S);
// The text after the first StartMarker up to the first EndMarker after it.
// An empty StartMarker means from the beginning, an empty EndMarker to the
// end; empty when a non-empty marker is not found.
QString TextBetween(const QString &StartMarker, const QString &EndMarker, const QString &Text);
// The leading run of tabs and blanks.
QString LeadingWhitespace(const QString &Line);

// ---- splitting -------------------------------------------------------------

// Exactly (occurrences of Delimiter) + 1 pieces, empty pieces kept; S ends at
// its first character code 0. An empty Delimiter gives S as the one piece.
TArrayOfString ExplodeStr(const QString &Delimiter, const QString &S);
// Splits at whichever non-empty delimiter occurs first (the one listed first
// on a tie). Empty pieces never appear.
TArrayOfString SplitByAnyDelimiter(const TArrayOfString &Delimiters, const QString &S);
// True when an element equals S exactly.
bool StrInArray(const QString &S, const TArrayOfString &Items);

// ---- text positions (X = column, Y = line, both from 0) --------------------

QPoint MinTextPos(const QPoint &A, const QPoint &B); // equal positions give A
QPoint MaxTextPos(const QPoint &A, const QPoint &B); // equal positions give B
bool SameTextPos(const QPoint &A, const QPoint &B);
bool TextPosAfter(const QPoint &A, const QPoint &B); // A lies after B
bool IsValidTextPos(const QPoint &P);

// ---- other text procedures -------------------------------------------------

// The go-to-anything match of file paths: Query's characters occur in Path in
// order (case-insensitive, "/" and "\" alike); a blank in Query stands for
// exactly one character of Path.
bool FuzzyPathMatch(const QString &Query, const QString &Path);
// Null or empty: ""; strings as they are; integers in decimal; floating
// values in general decimal form; anything else "".
QString VariantToText(const QVariant &Value);
// Turns a 0-based character offset into a 0-based line index and column,
// counting every line as its length + 2 (its CR LF). An offset beyond the last
// line leaves LineIndex at the last line and Column untouched.
void OffsetToLineIndex(const QStringList &Lines, int Offset, int &LineIndex, int &Column);
// Negative when A is the lower version, 0 when equal, positive when higher.
// Parts split at "." compare as numbers when both are made of digits (1.10 is
// newer than 1.9), else by character code; a missing part is an empty text,
// which sorts first (1.0 is below 1.0.0).
int CompareVersionStrings(const QString &A, const QString &B);
// The line of Text around the 1-based Index, with "..." where the text goes on
// before or after without a line break.
QString ExcerptLineAt(const QString &Text, int Index);
// The text before (Side 1) or after (any other Side) a match, cut at the line
// break nearest to the match; "..." where it goes on and is not at the start
// (AtTextStart) or end (AtTextEnd) of the document.
QString ClipExcerpt(const QString &Text, int Index, bool AtTextStart, int Side, bool AtTextEnd);
// Takes the next "key=value" line off the front of Buffer. A line ends at
// CR LF or a lone LF; the last line needs no line break. A line without "="
// is all key. An empty key followed by more text becomes "*unknown*".
void NextKeyValueLine(QString &Buffer, QString &Key, QString &Value);
// Only the digits 0-9 of S, plus a "-" when it is the very first character.
QString DigitsOnly(const QString &S);
// The text after a leading number ("-", then digits and "."), trimmed of
// blanks: the unit of a CSS length.
QString StripLeadingNumber(const QString &S);
// True when every character is a digit or "-" (true for an empty text).
bool IsIntegerText(const QString &S);
// Reverses S and combines every character code with one fixed byte by
// exclusive-or. Applying it twice gives S back. This only hides a stored
// password from a casual look; it is no protection.
QString ReverseXorText(const QString &S);

// Calls Proc up to Count times. A call that returns ends the procedure; a
// std::exception counts as a failure, and another try follows after
// Milliseconds; after the last failure the exception is thrown again only
// when RaiseLast. Other exceptions pass through at once. Count < 1 calls
// nothing.
void RetryCall(const std::function<void()> &Proc, int Count, int Milliseconds, bool RaiseLast);
