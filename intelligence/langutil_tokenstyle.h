#pragma once
// Token styles of the editor's syntax parser as code intelligence reads
// them: which style covers a point of the code text, optionally stepping
// back over blanks to the nearest real token.
//
// Positions are 1-based indexes into CodeText (line breaks count two).
#include "codetext.h"

#include <QString>

// An editor view that also tells the token style of each character and
// where the caret stands beyond its line's end. The document window's
// adapter implements it; tests pass a fake.
class TCodeEditorView : public TEditorAccess
{
public:
    // The style name of the character at Position of the code text ("tnone"
    // when there is no parser or no such character; a line break character
    // reads as "twhitespace").
    virtual QString TokenStyleNameAt(int Position) const = 0;
    // Columns the caret stands beyond the end of its line (virtual space);
    // 0 when it is inside the line.
    virtual int CaretBeyondLineEnd() const { return 0; }
};

// The style of the token that a caret at Position touches: that of the
// character before Position. Unless Exact, "tnone" and "twhitespace"
// characters are stepped over backwards (across lines) to the nearest other
// token; empty when there is none. Exact gives the character's own style.
QString GetTokenStyleNameAt(const TCodeEditorView &Editor, int Position, bool Exact = false);
// The style of the character at Position itself.
QString TokenStyleOfChar(const TCodeEditorView &Editor, int Position);
