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
