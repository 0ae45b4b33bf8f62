#pragma once
// Caret synchronisation between the editor and the preview of a split view:
// the scripts that make the page highlight the element (HTML, SVG) or
// scroll to the block (Markdown) under the caret, and the page's commands
// that move the caret to a clicked element ("QF Sync:" occurrence ":" tag)
// or block ("MD Sync:" source line ":" ...).
//
// Text positions are 1-based; editor lines 0-based.
#include <QString>

// Synchronisation works only when switched on, in the split tabs (2, 3),
// for HTML (1), SVG (22) and Markdown (23).
bool IsPreviewSyncActive(bool SyncChecked, int Tab, int DocType);

// The script that highlights the start tag at or before CaretPos (the
// page's "(//tag)[n]"): xray.js first, then the call. With no tag before
// the caret: the initialisation after a load (Init), else empty.
QString XRaySyncScript(const QString &Text, int CaretPos, bool Init, const QString &XRayJs);
// The tag name and occurrence XRaySyncScript uses; false when none.
bool TagAtCaret(const QString &Text, int CaretPos, QString &Tag, int &Occurrence);

// The page line of an editor line (front matter skipped), at least 1.
int MarkdownPageLine(int CaretLine, int FrontMatterLines);
QString SyncMarkdownScript(int CaretLine, int FrontMatterLines, bool Smooth);
// Scrolls the block of the caret's line (or the nearest above) to the top.
QString ScrollMarkdownScript(int CaretLine, int FrontMatterLines);

struct TPageCommand
{
    enum TKind { None, MdSync, QfSync };
    TKind Kind = None;
    int Number = 0;
    QString Rest;
};
// A console or web message read as a page command; None when it is not one
// or lacks the second ":".
TPageCommand ParsePageCommand(const QString &Message);

// "MD Sync:" L: the editor line (0-based) to put the caret on, -1 when none.
int MarkdownCommandLine(int PageLine, int FrontMatterLines, int LineCount);
// "QF Sync:" N ":" Tag: the 1-based text position at the end of the N-th
// start tag of that name (letter case ignored; the last one when there are
// fewer), 0 when none.
int ElementCommandPosition(const QString &Text, int Occurrence, const QString &Tag);

// 1-based text position of a 0-based line and column (CR LF, CR and LF each
// one line break; the column is limited to its line).
int TextPosOfLineColumn(const QString &Text, int Line, int Column);
// The 0-based line and column of the caret placed after the first Pos
// characters (Pos limited to the text).
void LineColumnOfCaretOffset(const QString &Text, int Pos, int &Line, int &Column);
