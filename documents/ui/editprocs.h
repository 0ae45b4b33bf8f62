#pragma once
// Small editing procedures on one editor view: duplicating the caret line,
// comment toggles, bracket and tag jumps, and caret moves that leave
// navigate-back marks. They work on the view alone (no window needed).
//
// Flat positions are 0-based offsets with each line break counted as two
// characters (SelStart); points are (column, line), 0-based.
#include <QPoint>
#include <QString>

#include <functional>

class TCustomEasyEdit;

// Whether a Shift key is held down now. Default: the keyboard state of the
// application; tests replace it.
extern std::function<bool()> ShiftKeyDownHook;
bool ShiftKeyDown();

void DuplicateLine(TCustomEasyEdit &Editor);
// Puts Opening and Closing around the selection, removes them from a
// selection they enclose, or (InComment) removes the comment around the
// caret. Nothing without an editor.
void ToggleCommentMarks(TCustomEasyEdit *Editor, const QString &Opening, const QString &Closing, bool InComment);
void ToggleBlockComment(TCustomEasyEdit *Editor, bool InComment);
void ToggleMarkupComment(TCustomEasyEdit *Editor, bool InComment);
// Line comments with Prefix ("//", "#"). A prefix inside a string (a URL)
// is text, not a comment: only one that starts a comment token (by the
// document's parser; without a parser, one outside quotes) is removed.
void ToggleLineComment(TCustomEasyEdit *Editor, const QString &Prefix);
// Selects the text between the highlighted bracket pair.
void SelectBetweenBrackets(TCustomEasyEdit &Editor);
// The nearest round, square or curly bracket after (Forward) or before the
// caret, found in the source's text; the caret's point when none.
QPoint FindNearestBracket(TCustomEasyEdit &Editor, bool Forward);
void JumpToMatchingBracket(TCustomEasyEdit &Editor, bool Right);
// From the name of a start or end tag to the name of its partner; false
// when the caret is not on a tag name or the partner is missing.
bool JumpToMatchingTag(TCustomEasyEdit &Editor);
// Selects from the caret over the selection's length, the caret ending at
// the end (CaretAtEnd) or at the start.
void SetSelectionDirection(TCustomEasyEdit &Editor, bool CaretAtEnd);
// Caret moves with navigate-back marks before and after.
void GoToTextPosition(TCustomEasyEdit &Editor, int Position, bool ForcedMark);
void GoToTextPoint(TCustomEasyEdit &Editor, QPoint Point, bool ForcedMark);
