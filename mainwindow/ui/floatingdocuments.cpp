/*
 * Lets document panels move between the main window's tab zones and separate floating windows. A
 * drag that leaves a tab bar reaches DraggedOut through DocumentTabDraggedOutHook, which
 * InstallFloatingDocuments sets, and DraggedOut chooses between docking and floating.
 * DockDocumentPanel and FloatDocumentPanel both end in Moved, which tidies the main area, brings
 * the document forward and renews each window's ActiveChildOfForm. The main window recorded in
 * gWindow and the floating windows in gFloating are shared by all of these, so
 * InstallFloatingDocuments has to run before any drag.
 */
#include "floatingdocuments.h"

#include "childform.h"
#include "childformmanager.h"
#include "documentarea.h"
#include "mainform.h"
#include "smallforms.h"
#include "startup.h"

#include <QPointer>

namespace {

// Guarded pointers, so a destroyed main or floating window turns null and never dangles.
QPointer<QWidget> gWindow;
// Grows as FloatDocumentPanel creates windows and is never pruned; FloatingWindows skips the
// entries that have gone null.
QList<QPointer<TfmFloating>> gFloating;

// The document shown in a tab zone.
TChildForm *SelectedForm(TDocumentTabZone *Zone)
{
    // Null when there is no zone or the current index has no panel, so an empty zone gives no
    // form.
    TDocumentPanel *p = Zone ? Zone->Panel(Zone->currentIndex()) : nullptr;
    return p ? p->Form() : nullptr;
}

// Each window records the document it shows again once documents moved: the
// main window's when its own left it, a floating window's the same way.
void UpdateActiveChildOfForms()
{
    // The main window keeps its record while that document still lies in it. Otherwise it takes
    // the selected form of the first tab zone that has one, or null when every zone is empty.
    if (TQuarnfold *main = TQuarnfold::Instance()) {
        TChildForm *own = main->ActiveChildOfForm;
        if (!own || own->window() != main) {
            TDocumentArea *area = TDocumentArea::Main();
            TChildForm *shown = nullptr;
            if (area)
                for (TDocumentTabZone *z : area->TabZones())
                    if ((shown = SelectedForm(z)))
                        break;
            main->ActiveChildOfForm = shown;
        }
    }
    // For a floating window the same test uses its single zone.
    for (TfmFloating *f : FloatingWindows()) {
        auto *own = qobject_cast<TChildForm *>(f->ActiveChildOfForm);
        if (!own || own->window() != f)
            f->ActiveChildOfForm = SelectedForm(f->Zone());
    }
}

// From is the window the panel lay in before it moved. Callers take it before the move, because
// afterwards Panel->window() is already the new window.
void Moved(TDocumentPanel *Panel, QWidget *From)
{
    // The zone the panel left may be gone empty.
    if (TDocumentArea *area = TDocumentArea::Main(); area && From == area->window())
        area->Tidy();
    // Only a panel holding a form is shown, raised and activated in its new window.
    if (TChildForm *form = Panel->Form()) {
        Panel->ShowPanel();
        Panel->window()->raise();
        Panel->window()->activateWindow();
        form->FormShow();
    }
    UpdateActiveChildOfForms();
    if (TQuarnfold *main = TQuarnfold::Instance())
        main->UpdateAppTitle();
    // Tells other code that the tab layout changed.
    DocumentTabsChanged = true;
}

// The order of the checks decides the target. A tab zone of the main window comes first, then any
// visible floating window under the point, then any other spot on the main window's frame.
// Anywhere else the panel floats at GlobalPos.
void DraggedOut(TDocumentPanel *Panel, const QPoint &GlobalPos)
{
    if (!Panel)
        return;
    // Over a tab zone of the main window, or over a floating window.
    if (TDocumentArea *area = TDocumentArea::Main())
        if (TDocumentTabZone *z = area->TabZoneAt(GlobalPos))
            return DockDocumentPanel(Panel, z);
    for (TfmFloating *f : FloatingWindows())
        if (f->isVisible() && f->frameGeometry().contains(GlobalPos))
            return DockDocumentPanel(Panel, f->Zone());
    // Anywhere else on the main window: its first tab zone.
    if (gWindow && gWindow->frameGeometry().contains(GlobalPos))
        if (TDocumentArea *area = TDocumentArea::Main())
            if (TDocumentTabZone *z = area->FirstTabZone())
                return DockDocumentPanel(Panel, z);
    FloatDocumentPanel(Panel, GlobalPos);
}

} // namespace

// Has to run before a tab can be dragged out: it sets the main window that DraggedOut and new
// floating windows depend on.
void InstallFloatingDocuments(QWidget *Window)
{
    gWindow = Window;
    DocumentTabDraggedOutHook = DraggedOut;
}

// Builds a fresh list on each call, leaving out the destroyed windows.
QList<TfmFloating *> FloatingWindows()
{
    QList<TfmFloating *> out;
    for (const QPointer<TfmFloating> &f : std::as_const(gFloating))
        if (f)
            out << f;
    return out;
}

TfmFloating *FloatingWindowOf(const QWidget *Panel)
{
    // Null for a panel in the main window, since its top-level widget is not a TfmFloating.
    return Panel ? qobject_cast<TfmFloating *>(Panel->window()) : nullptr;
}

void DockDocumentPanel(TDocumentPanel *Panel, TDocumentTabZone *Zone)
{
    // Nothing to do for a null argument or when the panel is already in Zone.
    if (!Panel || !Zone || Panel->TabZone() == Zone)
        return;
    QWidget *from = Panel->window();
    // The old floating window lets go of the panel before the zone takes it, so it no longer
    // closes that panel with itself.
    if (TfmFloating *f = FloatingWindowOf(Panel))
        f->UnregisterDocument(Panel);
    Zone->TakePanel(Panel);
    if (TfmFloating *f = FloatingWindowOf(Zone)) {
        QPointer<TDocumentPanel> p = Panel;
        // When the floating window closes, this callback closes the panel as its tab would. A
        // panel destroyed in the meantime counts as closed, so it does not hold up the window.
        f->RegisterDocument(Panel, [p] { return !p || p->ClosePanel(); });
    }
    Moved(Panel, from);
}

TfmFloating *FloatDocumentPanel(TDocumentPanel *Panel, const QPoint &GlobalPos)
{
    if (!Panel)
        return nullptr;
    // The window's corner sits 40 px left of and 10 px above the release point: a drop at (500,
    // 300) puts it at (460, 290).
    const QPoint corner = GlobalPos - QPoint(40, 10);
    // Alone in its floating window: the window moves.
    if (TfmFloating *f = FloatingWindowOf(Panel); f && f->Zone()->count() == 1) {
        f->move(corner);
        return f;
    }
    TfmFloating *target = nullptr;
    // A hidden window left without documents is used again before a new one is made.
    for (TfmFloating *f : FloatingWindows())
        if (!f->isVisible() && f->Zone()->count() == 0) {
            target = f;
            break;
        }
    if (!target) {
        // A new window is owned by the main window and tracked in gFloating.
        target = new TfmFloating(gWindow);
        target->DockSiteMouseMoved = nullptr;
        gFloating << target;
    }
    // The window keeps the panel's size when the panel is valid and wider than 200 px, else it
    // opens at 800×600. A 150 px wide panel therefore gets 800×600.
    const QSize size = Panel->size().isValid() && Panel->width() > 200 ? Panel->size() : QSize(800, 600);
    target->setGeometry(QRect(corner, size));
    target->show();
    DockDocumentPanel(Panel, target->Zone());
    UpdateFloatingTitles();
    return target;
}

// Hidden windows are skipped. A window whose active document is missing or flagged closed shows
// the bare application title.
void UpdateFloatingTitles()
{
    for (TfmFloating *f : FloatingWindows()) {
        if (!f->isVisible())
            continue;
        auto *w = qobject_cast<TChildForm *>(f->ActiveChildOfForm);
        f->setWindowTitle(!w || w->FlagClosed ? ApplicationTitle()
                                              : ApplicationTitle() + QStringLiteral(" - [") + w->Caption() +
                                                    QStringLiteral("]"));
    }
}
