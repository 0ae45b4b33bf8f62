#pragma once
// The search and replace engine: plain search with its own case folding,
// regular-expression search, replace all, and the front end of the find and
// replace dialogs and of find in files.
//
// Positions count UTF-16 code units, as QString does. Search results are
// stored in a TIntegerArray as consecutive quadruples, one per match:
//   [4k + 0]  offset: the 1-based position of the match start in the
//             searched text plus the caller's OffsetBase (through
//             SearchReplaceText, the 1-based position in the whole text)
//   [4k + 1]  length of the match
//   [4k + 2]  line: the 1-based line of the match start in the searched text
//             plus the caller's LineBase (through SearchReplaceText, the
//             1-based line in the whole text)
//   [4k + 3]  column: the 1-based position of the match start within its
//             line (through SearchReplaceText, within the whole line)
// The number of matches is the array length divided by 4. Lines end at
// CR LF, a lone CR or a lone LF (a CR directly followed by LF counts once).
// Lines and columns are counted as the scan goes, from one match to the
// next.
//
// The procedures keep no state of their own and may run on worker threads
// (with Wnd 0, so that no message is shown off the main thread).
#include "regexprocs.h"

#include <QList>
#include <QString>

#include <bitset>
#include <string>
#include <vector>

#include "stringprocs.h"


// A word character: a character whose upper-case and lower-case forms differ
// (a cased letter of any script) or a digit 0-9. Everything else, "_"
// included, is a word boundary.
bool IsWordChar(QChar Ch);

// Every code from 0 to 65535 whose upper and lower case differ sets the bit
// of its low 8 bits (codes above 255 fold onto the low 256), then the
// digits 0-9 are added.
void BuildWordCharSet(std::bitset<256> &CharSet);

// The simple lower-case mapping of Ch (one code unit to one code unit), from
// a two-level table: "A"-"Z" to "a"-"z", U+0130 to "i", and so on.
QChar FastLowerChar(QChar Ch);

// A lower-case copy of Text of the same length: every code unit through
// FastLowerChar, so a position found in the copy is the same position in
// Text ("İ" becomes "i", never the two units QString::toLower gives).
// For searching text case-insensitively by position.
QString LowerKeepingPositions(const QString &Text);

// Text with every non-overlapping occurrence of Find, left to right,
// replaced by Replacement; Count receives the number of replacements.
// IgnoreCase folds both sides with FastLowerChar; WholeWord takes an
// occurrence only when neither neighbour is a word character (the start and
// the end of Text count as boundaries); PreserveCase passes each
// replacement through MatchReplacementCase with the found text.
QString FastReplaceText(const QString &Text, const QString &Find, const QString &Replacement, bool PreserveCase,
                        bool IgnoreCase, bool WholeWord, int &Count);

// The plain matcher of FastReplaceText and FindAllPlain, made once for a
// Find that searches many texts (a document line by line).
class TPlainFinder
{
public:
    TPlainFinder(QStringView Find, bool IgnoreCase, bool WholeWord);
    // The start of the first occurrence of Find at or after From in Text
    // (rules of FastReplaceText: the ends of Text count as word boundaries);
    // -1 when there is none or Find is empty.
    qsizetype Next(QStringView Text, qsizetype From) const;
    qsizetype Length() const { return qsizetype(FFolded.size()); }

private:
    std::u16string FFolded;
    bool FIgnoreCase;
    bool FWholeWord;
};

// Replacement adapted to the case of Found: all upper when Found equals its
// upper-case form (a Found without letters too), all lower when it equals
// its lower-case form, else with an upper-cased first character when
// Found's first character is unchanged by upper-casing, else unchanged.
QString MatchReplacementCase(const QString &Found, const QString &Replacement);

// Quadruples of the matches of Find in Text (rules of FastReplaceText).
// FirstOnly without Backwards stops at the first match. With Backwards the
// results come last match first, and with FirstOnly only the last match.
void FindAllPlain(const QString &Text, const QString &Find, bool WholeWord, TIntegerArray &Results, int LineBase,
                  int OffsetBase, bool FirstOnly, bool Backwards, bool IgnoreCase);

// Quadruples of the matches of Pattern in Subject. Matching starts
// StartOffset code units into Subject; the text before that is context for
// look-behind and \b, and no match starts in it. Lines are counted from the
// start of Subject. Empty matches are not reported and do not end the
// search. FirstOnly and Backwards as in FindAllPlain. On an error the
// results are cleared, the message is shown when Wnd is not 0, and Failed
// is set when the error came from the first attempt (a bad pattern).
void FindAllRegex(int OffsetBase, int StartOffset, int LineBase, TIntegerArray &Results, bool &Failed,
                  TSearchWnd Wnd, bool FirstOnly, bool Backwards, bool IgnoreCase, const QString &Pattern,
                  const QString &Subject);

// The front end of find and replace. CursorPos and SelStart are 0-based
// (the number of characters before the cursor or the selection). The
// searched text is SelText when GlobalScope is false (the selection sits at
// SelStart in Text), else all of Text with EntireScope, else the text from
// the cursor on (Forward) or before it. In a regular-expression FindText
// without line breaks of its own, \n and \r\n match a line break as it is in
// the text: CR LF, lone LF or lone CR.
// Mode 1 replaces all and returns the whole new text with Count the number
// of replacements; a regular-expression ReplaceText without a real CR LF
// gives a CR LF for each "\n" and "\r\n" in it; any other Mode finds: Results receives the quadruples
// (positions and lines in the whole Text) and the returned text is empty.
QString SearchReplaceText(TSearchWnd Wnd, const QString &FindText, const QString &ReplaceText, bool FirstOnly,
                          TIntegerArray &Results, int Mode, int &Count, int CursorPos, int SelStart, bool WholeWord,
                          bool PreserveCase, bool Regex, bool CaseSensitive, bool EntireScope, bool GlobalScope,
                          bool Forward, const QString &SelText, const QString &Text);

// One replacement in a text: Length characters from Start (0-based) become
// Text.
struct TTextReplacement
{
    qsizetype Start = 0;
    qsizetype Length = 0;
    QString Text;
};
using TTextReplacements = std::vector<TTextReplacement>;

// Replace all as SearchReplaceText's Mode 1 does it, without building the
// new text: the replacements in Text, ascending and not overlapping (empty
// matches of a regular expression are insertions), so that applying them
// to Text gives Mode 1's result. The searched part is SelLength characters
// from SelStart when GlobalScope is false, else as for SearchReplaceText.
// Count receives the number of replacements (those that leave their text
// as it was included); a bad pattern shows its message and gives none.
TTextReplacements SearchReplacePieces(TSearchWnd Wnd, const QString &FindText, const QString &ReplaceText, int &Count,
                                      int CursorPos, int SelStart, int SelLength, bool WholeWord, bool PreserveCase,
                                      bool Regex, bool CaseSensitive, bool EntireScope, bool GlobalScope, bool Forward,
                                      const QString &Text);
