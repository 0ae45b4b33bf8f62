#pragma once
// The one registry of open document windows. Every window adds itself when
// it is created and removes itself when it is destroyed; whatever walks the
// open documents or asks for the active one goes through DocumentManager().
//
// Also the run-wide flags the close queries and the recovery tick read.
#include <QList>
#include <QPointer>

#include "childform.h"

#include <functional>

class QWidget;

class TChildFormManager
{
public:
    void AddForm(TChildForm *Form);    // appends unless already registered
    void CloseForm(TChildForm *Form);  // removes; the active one leaves ActiveChild none
    int IndexOf(const TChildForm *Form) const;
    // The entry at Index; callers keep 0 <= Index < FormCount().
    TChildForm *GetChild(int Index) const { return FChildren.at(Index); }
    int FormCount() const { return int(FChildren.size()); }

    TChildForm *ActiveChild() const { return FActiveChild; }
    // Stores the window and records it on the top-level window that hosts it
    // (ActiveChildOfFormHook, below).
    void SetActiveChild(TChildForm *Value);
    int ActiveChildIndex() const { return FActiveChild ? IndexOf(FActiveChild) : -1; }

    // The top of the window's parent chain when that is a window that hosts
    // documents (the program's main or developer window, or a floating
    // window); null otherwise and for null.
    QWidget *GetDocumentTopForm(const TChildForm *Value) const;

    // The first registered window whose native window id is Id; null when none.
    TChildForm *GetWindowByHandle(quintptr Id) const;

    // Reorders the registry to the tab order of the document area: windows
    // in tabs first in their tab order, then those that are elsewhere.
    void OrderByTabOrder(const QList<TChildForm *> &TabOrder);

    // The registry in its order (a copy: closing windows may change it).
    QList<TChildForm *> Children() const { return FChildren; }

private:
    TChildForm *FActiveChild = nullptr;
    QList<TChildForm *> FChildren;
};

// The one manager of the run.
TChildFormManager &DocumentManager();

// Whether a top-level window hosts documents (the main window or a floating
// document window). The program's window registers itself; default: none.
extern std::function<bool(const QWidget *TopLevel)> IsDocumentHostWindowHook;
// Records the active document on the top-level window that hosts it (null
// Top: the main window's field). Default: nothing.
extern std::function<void(QWidget *Top, TChildForm *Form)> ActiveChildOfFormHook;

// The main window's current document window (the one whose activation ran
// last); null when none.
extern QPointer<TChildForm> CurrentDocumentWindow;

// The main window's side of a closing document window: WasActive tells
// whether it was the active one. Default: nothing.
extern std::function<void(bool WasActive)> ClosedWindowHook;
void ClosedWindow(bool WasActive);
// The main window's reaction to a document window becoming active (key
// map, panels). Default: nothing.
extern std::function<void()> ActiveWindowChangedHook;
void ActiveWindowChanged();
// How many go-to-anything windows are open (focus then stays with them).
// Default: 0.
extern std::function<int()> GoToAnythingWindowsOpenHook;
int GoToAnythingWindowsOpen();

// Run-wide flags of the close queries and the recovery tick.
extern bool ApplicationClosing;     // the main window got its close request
extern bool ClosingManyDocuments;   // Close All or Close Other runs
extern bool BatchClosingDocuments;  // documents close one by one; zones stay as they are
extern bool NoToAllChosen;          // the user answered No to All in this run of closes
extern bool DocumentTabsChanged;    // a document tab changed since the last recovery tick

// Clears the flags and the hooks above (tests).
void ResetDocumentManagerState();
