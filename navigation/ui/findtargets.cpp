/*
 * Adapts the document manager's child windows to the find engine's document interface. Count and
 * active index come straight from the manager. The active window's editor is wrapped in a
 * TEditorFindTarget that is cached and rebuilt only when the active editor changes. Activate
 * brings a window forward and can put the caret at the start or end of its text.
 */
#include "findtargets.h"

#include "childform.h"
#include "childformmanager.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

int TOpenDocumentsTarget::Count() const { return DocumentManager().FormCount(); }

int TOpenDocumentsTarget::ActiveIndex() const { return DocumentManager().ActiveChildIndex(); }

IFindEditor *TOpenDocumentsTarget::ActiveEditor()
{
    TChildForm *w = DocumentManager().ActiveChild();
    // With no active window, or one without an editor, the cached wrapper is dropped so it cannot
    // be handed out for an editor that has gone.
    if (!w || !w->Editor) {
        FTarget.reset();
        FTargetEdit = nullptr;
        return nullptr;
    }
    TEasyEdit &e = w->Editor->Editor();
    // The wrapper is rebuilt whenever the active editor's address differs from the cached one. The
    // returned pointer lasts only until a later call switches or clears it.
    if (!FTarget || FTargetEdit != &e) {
        FTarget = std::make_unique<TEditorFindTarget>(e);
        FTargetEdit = &e;
    }
    return FTarget.get();
}

void TOpenDocumentsTarget::Activate(int Index, bool AtEnd, bool MoveCaret)
{
    if (Index < 0 || Index >= Count())
        return;
    TChildForm *w = DocumentManager().GetChild(Index);
    w->Show();
    DocumentManager().SetActiveChild(w);
    if (!MoveCaret || !w->Editor)
        return;
    TEasyEdit &e = w->Editor->Editor();
    TCustomEasyEditSource *src = e.EditSource();
    e.SetSelType(TEasySelType::slNone);
    if (AtEnd) {
        const int last = std::max(0, src->Strings().Count() - 1);
        src->JumpTo(int(src->Strings().GetStr(last).size()), last);
    } else {
        src->JumpTo(0, 0);
    }
}

QString TOpenDocumentsTarget::ActiveCaption() const
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w)
        return QString();
    // A name starting with "*" puts the same star before the caption.
    return w->FName.startsWith(QLatin1Char('*')) ? QStringLiteral("*") + w->Caption() : w->Caption();
}
