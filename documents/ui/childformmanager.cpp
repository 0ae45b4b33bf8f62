/*
 * Holds the run-wide close and recovery flags and the hooks through which the program's window
 * learns of document windows; each forwarding call does nothing while its hook is unset.
 * DocumentManager() returns one manager kept for the run, which lists open windows without
 * duplicates and remembers the active one. SetActiveChild stores the window and reports it to the
 * top-level window hosting it, and CloseForm goes through it when the active window leaves.
 * ResetDocumentManagerState restores every default, including the document memory hooks declared
 * with the window.
 */
#include "childformmanager.h"

#include "childform.h"

#include <QWidget>

bool ApplicationClosing = false;
bool ClosingManyDocuments = false;
bool BatchClosingDocuments = false;
bool NoToAllChosen = false;
bool DocumentTabsChanged = false;

std::function<bool(const QWidget *)> IsDocumentHostWindowHook;
QPointer<TChildForm> CurrentDocumentWindow;
std::function<void(bool)> ClosedWindowHook;
std::function<void()> ActiveWindowChangedHook;
std::function<int()> GoToAnythingWindowsOpenHook;

void ClosedWindow(bool WasActive)
{
    if (ClosedWindowHook)
        ClosedWindowHook(WasActive);
}

void ActiveWindowChanged()
{
    if (ActiveWindowChangedHook)
        ActiveWindowChangedHook();
}

int GoToAnythingWindowsOpen() { return GoToAnythingWindowsOpenHook ? GoToAnythingWindowsOpenHook() : 0; }
std::function<void(QWidget *, TChildForm *)> ActiveChildOfFormHook;

TChildFormManager &DocumentManager()
{
    // Built on the first call and shared by every caller for the rest of the run.
    static TChildFormManager manager;
    return manager;
}

void ResetDocumentManagerState()
{
    ApplicationClosing = ClosingManyDocuments = BatchClosingDocuments = NoToAllChosen = false;
    DocumentTabsChanged = false;
    IsDocumentHostWindowHook = nullptr;
    ActiveChildOfFormHook = nullptr;
    ClosedWindowHook = nullptr;
    ActiveWindowChangedHook = nullptr;
    GoToAnythingWindowsOpenHook = nullptr;
    CurrentDocumentWindow = nullptr;
    LoadDocumentMemoryHook = nullptr;
    SaveDocumentMemoryHook = nullptr;
    RemovePreviewFileHook = nullptr;
}

void TChildFormManager::AddForm(TChildForm *Form)
{
    if (Form && !FChildren.contains(Form))
        FChildren.append(Form);
}

void TChildFormManager::CloseForm(TChildForm *Form)
{
    const int i = IndexOf(Form);
    if (i >= 0)
        FChildren.removeAt(i);
    // Goes through SetActiveChild so a set hook hears (nullptr, nullptr) as well.
    if (Form && Form == FActiveChild)
        SetActiveChild(nullptr);
}

int TChildFormManager::IndexOf(const TChildForm *Form) const
{
    for (int i = 0; i < FChildren.size(); ++i)
        if (FChildren[i] == Form)
            return i;
    return -1;
}

static QWidget *TopOf(const QWidget *w)
{
    // Walks parentWidget() to the top; callers pass a non-null widget.
    QWidget *top = const_cast<QWidget *>(w);
    while (top->parentWidget())
        top = top->parentWidget();
    return top;
}

QWidget *TChildFormManager::GetDocumentTopForm(const TChildForm *Value) const
{
    if (!Value)
        return nullptr;
    QWidget *top = TopOf(Value);
    // A window without a parent is its own top and so never counts as hosted.
    if (top != Value && IsDocumentHostWindowHook && IsDocumentHostWindowHook(top))
        return top;
    return nullptr;
}

void TChildFormManager::SetActiveChild(TChildForm *Value)
{
    FActiveChild = Value;
    if (!ActiveChildOfFormHook)
        return;
    if (!Value) {
        ActiveChildOfFormHook(nullptr, nullptr);
        return;
    }
    // A window outside any host window is still stored as active but not reported.
    if (QWidget *top = GetDocumentTopForm(Value))
        ActiveChildOfFormHook(top, Value);
}

TChildForm *TChildFormManager::GetWindowByHandle(quintptr Id) const
{
    for (TChildForm *f : FChildren)
        if (f->internalWinId() && quintptr(f->internalWinId()) == Id)
            return f;
    return nullptr;
}

void TChildFormManager::OrderByTabOrder(const QList<TChildForm *> &TabOrder)
{
    // p is the next slot to fill. Example: registry [A,B,C], TabOrder [C,A]: C swaps to slot 0
    // giving [C,B,A], then A swaps to slot 1 giving [C,A,B].
    int p = 0;
    for (TChildForm *f : TabOrder) {
        const int a = IndexOf(f);
        if (a < 0)
            continue;
        FChildren.swapItemsAt(a, p);
        ++p;
    }
}
