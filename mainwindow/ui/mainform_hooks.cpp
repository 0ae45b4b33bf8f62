// The documents' services, installed by the main window: its status panes
// (through the status-bar helpers, which count lines and columns from 1),
// the command states, the title, the outside-change timer, the recent lists
// of the environment, the closed-tabs list of the data module, and the
// prompt and Save As dialogs.
#include "childform.h"
#include "childformmanager.h"
#include "completionengine.h"
#include "smallforms.h"
#include "commandstates.h"
#include "editorevents.h"
#include "floatingdocuments.h"
#include "dataactions.h"
#include "datamain.h"
#include "documentdialogs.h"
#include "hooks.h"
#include "mainform.h"
#include "qf_editor.h"
#include "myunicode.h"
#include "services.h"
#include "startup.h"
#include "statushelpers.h"

#include <QMenu>

void InvokeActionCodeFeatures(unsigned DocumentFeatures);
void EnableActionsFromDocuments();

void InstallMainWindowDocumentHooks(TQuarnfold *Window)
{
    ApplicationTitleHook = [] { return ApplicationTitle(); };
    SetStatusTextHook = [](const QString &Text, int Kind) { SetStatusText(Text, quint8(Kind)); };
    GetStatusTextHook = [] { return GetStatusText(); };
    // The documents count from 0; the helper takes the column first, both from 1.
    ShowStatusPositionHook = [](int Line, int Column) { ShowStatusPosition(Column + 1, Line + 1); };
    ShowStatusModifiedHook = [](bool Modified) { ShowStatusModified(Modified); };
    ShowStatusSizeHook = [](qint64 Length) { ShowStatusSize(Length); };
    ShowStatusEncodingHook = [](const TEncoding *Encoding) { ShowStatusEncoding(Encoding); };
    EnableActionsHook = [] { EnableActionsFromDocuments(); };
    DisableActionsHook = [] {
        if (TDataActions *module = DataActions())
            module->DisableActions();
    };
    UpdateAppTitleHook = [Window] { Window->UpdateAppTitle(); };
    StartTmpTimerHook = [Window] { Window->TmpTimer.start(); };
    InvokeCodeFeaturesHook = [](uint32_t Features) { InvokeActionCodeFeatures(Features); };
    ReopenListHook = [Window] { return &Window->Environment.RecentFiles.Items; };
    OpenFromListHook = [Window] { return &Window->Environment.RecentFolders.Items; };
    AddToClosedTabsListHook = [](const QString &FileName) {
        if (TDataMain *data = DataMainModule())
            data->AddToClosedTabsList(FileName);
    };
    RemoveFromClosedTabsListHook = [](const QString &FileName) {
        if (TDataMain *data = DataMainModule())
            data->RemoveFromClosedTabsList(FileName);
    };
    // Documents live in this window and in the floating windows.
    IsDocumentHostWindowHook = [Window](const QWidget *Top) {
        return Top == Window || qobject_cast<const TfmFloating *>(Top) != nullptr;
    };
    InstallFloatingDocuments(Window);
    // The active document is recorded on the window that hosts it: this
    // window (also when there is none) or a floating one.
    ActiveChildOfFormHook = [Window](QWidget *Top, TChildForm *Form) {
        if (!Top || !Form || Top == Window)
            Window->ActiveChildOfForm = Form;
        else if (auto *floating = qobject_cast<TfmFloating *>(Top)) {
            floating->ActiveChildOfForm = Form;
            UpdateFloatingTitles();
        }
    };
    // CSS completion offers the font families of the CSS toolbar's list.
    CssFontListHook = [Window] { return Window->CssFontList(); };
    ClosedWindowHook = [Window](bool WasActive) { Window->ClosedWindow(WasActive); };
    // Another document became active: its title and its bookmarks.
    ActiveWindowChangedHook = [Window] {
        if (TDataActions *module = DataActions(); module && module->Hooks.ClearInspector)
            module->Hooks.ClearInspector();
        Window->UpdateAppTitle();
        UpdateBookmarkActionStates();
    };
    InstallDocumentDialogs(Window);
    // The states the document window computes for its caret and text reach
    // the actions and the bar items of this window.
    PushCommandStatesHook = [Window](const TCommandStates &States) {
        TDataActions *module = DataActions();
        for (const TCommandState &st : States) {
            if (st.BarItem)
                Window->SetItemEnabled(st.Name, st.Enabled);
            else if (module)
                if (TAction *a = module->FindAction(st.Name))
                    a->SetEnabled(st.Enabled);
        }
    };
    HasClosedTabHook = [] {
        TDataMain *data = DataMainModule();
        return data && !data->GetLastClosedTab().isEmpty();
    };
    // The editor menu (or the minimap's) at the right click or menu key, and
    // the user's auto-replace list of the environment.
    ShowEditorPopupMenuHook = [Window](QPoint GlobalPos, bool Minimap) {
        if (QMenu *menu = Window->MenuByName(Minimap ? QStringLiteral("MinimapPopup") : QStringLiteral("PopupMenu"))) {
            Window->PopupMenuPopup(menu);
            menu->popup(GlobalPos);
        }
    };
    AutoReplaceListHook = [Window] { return &Window->Environment.AutoReplace.Items; };
    SetBookmarkActionCheckedHook = [](int Number, bool Checked) {
        if (TDataActions *module = DataActions())
            if (TAction *a = module->FindAction(QStringLiteral("Bookmark%1Act").arg(Number)))
                a->SetChecked(Checked);
    };
}

void InstallMainWindowPlacementHooks(TQuarnfold *Window)
{
    // The settings read the window's bounds and maximized state from the
    // window and give the stored ones back to it.
    GetMainWindowPlacementHook = [Window] { return Window->Placement(); };
    SetMainWindowPlacementHook = [Window](const TMainWindowPlacement &Placement) { Window->ApplyPlacement(Placement); };
}

void ResetMainWindowDocumentHooks()
{
    PushCommandStatesHook = nullptr;
    HasClosedTabHook = nullptr;
    ShowEditorPopupMenuHook = nullptr;
    AutoReplaceListHook = nullptr;
    SetBookmarkActionCheckedHook = nullptr;
    CssFontListHook = nullptr;
    ResetDocumentHooks();
    ResetDocumentManagerState();
    SaveAsDialogHook = nullptr;
}

void BeginDocumentOpenBatch() { BeginOpenFilesBatch(); }
void EndDocumentOpenBatch() { EndOpenFilesBatch(); }
