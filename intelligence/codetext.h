#pragma once
// The text that code intelligence reads from an editor, and the small part of
// an editor it needs.
//
// Flat positions in an editor (SelStart) count each line break as two
// characters, whatever break the document uses. CodeText therefore joins the
// lines with CR LF, so that a flat position indexes it directly in LF and CR
// files too. Every request from an editor goes through it.
#include <QString>

class TEasyStrings;

// The lines of Source, each followed by CR LF. The text is kept per source
// and made again only after the source changed; safe to call from several
// threads.
QString CodeText(const TEasyStrings &Source);
// Characters joined into code texts and windows since the program started
// (statistics and tests).
qint64 CodeTextCharsJoined();

// What the code models read of an editor. The editor's own adapter
// implements it; tests pass a fake.
class TEditorAccess
{
public:
    virtual ~TEditorAccess() = default;
    // The editor's lines; nullptr when it has none.
    virtual const TEasyStrings *TextSource() const = 0;
    // Characters before the selection start (or the caret), each line break
    // counting two.
    virtual int SelStart() const = 0;
    // Characters selected, each line break counting two.
    virtual int SelLength() const = 0;
};

// CodeText of the editor's source; empty without one.
QString CodeText(const TEditorAccess &Editor);

// A run of whole lines of the code text around a position, for the requests
// that read only near the caret: in a very large document they must not
// join (and copy) the whole text.
struct TCodeTextWindow
{
    QString Text;     // the lines, each followed by CR LF
    int Offset = 0;   // flat position (0-based) of Text's first character
    int FirstLine = 0;
    int LastLine = -1;
};
// The default amount of text a window holds.
inline constexpr int CodeWindowBudget = 1 << 18;
// Lines around the line holding the flat position Position (0-based): its
// own line and, within Budget characters in all, whole lines around it,
// three quarters of the rest before it. Of a line longer than Budget, only
// Budget characters around the position (three quarters before it). A code text no longer than Budget comes whole
// (shared with CodeText, no copy).
TCodeTextWindow CodeTextWindow(const TEasyStrings &Source, int Position, int Budget = CodeWindowBudget);
// Length characters of the code text from the flat position Position
// (0-based), reading only the lines they lie on.
QString CodeTextMid(const TEasyStrings &Source, int Position, int Length);
// The window around the editor's selection start; empty without a source.
TCodeTextWindow CodeTextWindow(const TEditorAccess &Editor, int Budget = CodeWindowBudget);
