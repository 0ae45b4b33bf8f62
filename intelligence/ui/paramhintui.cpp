/*
 * Keeps the active document window's parameter hint in step with the caret, and installs the hooks
 * through which other code asks whether a hint shows, refreshes it or hides it.
 * RefreshActiveParameterHint reads the code type at the caret and lets ShowJsParameterHint build
 * the caption for code types 1 and 4. It then passes the result to the show-hint hook and either
 * hides the hint, re-requests it as for a typed '(', or only updates its caption. The hooks reach
 * the editor through EditorOf.
 */
#include "paramhintui.h"

#include "childform.h"
#include "childformmanager.h"
#include "doctyping.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easypopup.h"
#include "hooks.h"
#include "paramhints.h"

#include <QVariant>

namespace {

// Null for anything that is not a TChildForm with an editor widget, so the hooks do nothing for
// other objects.
TEasyEdit *EditorOf(QObject *Document)
{
    auto *f = qobject_cast<TChildForm *>(Document);
    return f && f->Editor ? &f->Editor->Editor() : nullptr;
}

// The hint window goes below the caret line when it would cover the caret.
void KeepCaretUncovered(TChildForm *Form, TEasyHint &Hint)
{
    QWidget *window = Hint.HintWindow();
    if (!window || !window->isVisible())
        return;
    const QRect caret = Form->Editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // Only the caret's top-left corner, in global coordinates, is tested against the hint window,
    // and the window moves only vertically, to just below the caret's bottom edge.
    const QPoint point = Form->Editor->mapToGlobal(caret.topLeft());
    if (window->geometry().contains(point))
        window->move(window->x(), point.y() + caret.height());
}

} // namespace

void RefreshActiveParameterHint()
{
    TChildForm *f = DocumentManager().ActiveChild();
    if (!f || f->FlagClosed || !f->Editor)
        return;
    TDocumentTyping *t = TDocumentTyping::Of(f);
    if (!t)
        return;
    TEasyEdit &e = f->Editor->Editor();
    QString word;
    const int code = f->GetCodeData(word);
    // Read before the builder runs; a different value afterwards means the caret is now in another
    // call.
    const int oldPos = t->Engine.HintPos;
    TEasyHint *hint = e.PopupHint();
    KeepCaretUncovered(f, *hint);
    QString text;
    bool shown = false;
    if (code == 1 || code == 4)
        shown = ShowJsParameterHint(t->Host, t->Engine, text, u',');
    // The hook also runs for code types 6, 8 and 9; for those the builder was not called, so text
    // is empty and shown is false.
    if ((code == 1 || code == 4 || code == 6 || code == 8 || code == 9) && RaiseShowHintSignalHook)
        RaiseShowHintSignalHook(f, code, text, u',', shown);
    if (!shown) {
        e.HidePopupHint();
    } else if (t->Engine.HintPos != oldPos || hint->Mode() == TEasyHintWindowMode::ehwmColor) {
        // Another call: its own hint, as for a typed '('.
        e.HidePopupHint();
        e.ExecAutoCompleteNow(u'(');
    } else {
        hint->SetCaption(text);
    }
}

void InstallParameterHintHooks()
{
    ParameterHintVisibleHook = [](QObject *Document) {
        TEasyEdit *e = EditorOf(Document);
        return e && e->HintShowing();
    };
    // The document argument is ignored; the refresh always works on the active window.
    RefreshActiveParameterHintHook = [](QObject *) { RefreshActiveParameterHint(); };
    HideParameterHintHook = [](QObject *Document) {
        if (TEasyEdit *e = EditorOf(Document))
            e->HidePopupHint();
    };
}
