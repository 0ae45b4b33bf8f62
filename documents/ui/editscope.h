#pragma once
// Small helpers shared by the editing procedures of the document windows:
// scope guards for one source update and one undo group, and selection
// helpers on 0-based flat positions of the editor.
#include "codetext.h"
#include "easyedit.h"
#include "easysource.h"

namespace editscope {

// Brackets a group of changes as one update of the source's views.
struct TSourceUpdate
{
    TCustomEasyEditSource *S;
    explicit TSourceUpdate(TCustomEasyEditSource *Src) : S(Src) { S->BeginSourceUpdate(oprOther); }
    ~TSourceUpdate() { S->EndSourceUpdate(); }
    TSourceUpdate(const TSourceUpdate &) = delete;
    TSourceUpdate &operator=(const TSourceUpdate &) = delete;
};

// Brackets a group of changes that one Undo reverts.
struct TUndoGroup
{
    TCustomEasyEditSource *S;
    explicit TUndoGroup(TCustomEasyEditSource *Src) : S(Src) { S->LockUndo(); }
    ~TUndoGroup() { S->UnlockUndo(); }
    TUndoGroup(const TUndoGroup &) = delete;
    TUndoGroup &operator=(const TUndoGroup &) = delete;
};

// Runs Body as one source update and one undo step (an exception leaves
// both closed).
template <typename F> void OneStep(TCustomEasyEdit &E, F Body)
{
    TSourceUpdate update(E.EditSource());
    TUndoGroup undo(E.EditSource());
    Body();
}

// The editor's text with CR LF breaks, so string indexes are flat positions.
inline QString Text(const TCustomEasyEdit &E) { return CodeText(*E.Lines()); }

// Selects Length characters from the 0-based flat position From (none when
// Length is 0: the caret goes there).
inline void Select(TCustomEasyEdit &E, int From, int Length)
{
    E.SetSelStart(From);
    if (Length > 0)
        E.SetSelLength(Length);
}

// Replaces Length characters from From by Text; the new text ends selected.
inline void ReplaceRange(TCustomEasyEdit &E, int From, int Length, const QString &Text)
{
    Select(E, From, Length);
    E.SetSelText(Text);
}

} // namespace editscope
