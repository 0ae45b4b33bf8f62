/*
 * Creates the outline panel inside the Code Explorer dock and wires it up entirely through
 * callbacks. Its explorer reads the active editor's text, caret, type and file name, and moves the
 * caret, opens pages and files and shows messages through the main window and the desktop. The
 * action module's outline hooks reach back into the panel. Two process-wide hooks, for closed tabs
 * and for drags, are chained so that the previous handlers keep running.
 */
#include "outlinehost.h"

#include "childform.h"
#include "childformmanager.h"
#include "codetext.h"
#include "dataactions.h"
#include "easyedit.h"
#include "editprocs.h"
#include "editprocs_css.h"
#include "easyeditwidget.h"
#include "editorevents.h"
#include "mainform.h"
#include "outlinepanel.h"
#include "previewhost.h"
#include "qf_documents.h"
#include "qf_editor.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTreeView>
#include <QUrl>

TOutlinePanel *InstallOutlinePanel(TQuarnfold *Window)
{
    QDockWidget *dock = Window->DockByName(QStringLiteral("dockPanelCodeExplorer"));
    TDataActions *actions = DataActions();
    // Without the dock or the action module nothing is created, no hook is touched, and the caller
    // gets null.
    if (!dock || !actions)
        return nullptr;
    auto *panel = new TOutlinePanel(dock);
    dock->setWidget(panel);
    TOutlineExplorer &e = panel->Explorer();
    // Returns false when no editor is active or it has no line store, so the explorer has no
    // source to parse. Otherwise S is filled with the whole text, the document type, the caret
    // offset and the file name.
    e.ActiveDocument = [](TOutlineSource &S) {
        TEasyEdit *ed = GetActiveEditor();
        if (!ed || !ed->Lines())
            return false;
        S.Text = CodeText(*ed->Lines());
        S.DocType = GetActiveDocType();
        S.Caret = ed->SelStart();
        S.FileName = ActiveDocumentFileName();
        return true;
    };
    e.GoToTextPosition = [](int Offset) {
        if (TEasyEdit *ed = GetActiveEditor())
            GoToTextPosition(*ed, Offset, true);
    };
    e.InvokeCssFeatures = [] {
        if (TDataActions *a = DataActions())
            a->InvokeCodeFeatures(
                CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfCssToolbar, TCodeFeature::cfCssPreview));
    };
    e.SetEditorFocus = [Window] { Window->SetEditorFocus(); };
    e.OpenInBrowser = [](const QString &Url) { QDesktopServices::openUrl(QUrl(Url)); };
    e.OpenWithViewer = [](const QString &Path) { QDesktopServices::openUrl(QUrl::fromLocalFile(Path)); };
    e.OpenDocument = [](const QString &Path) { OpenFile(Path); };
    e.ShowInfo = [Window](const QString &Message) {
        QMessageBox::information(Window, QApplication::applicationDisplayName(), Message);
    };
    panel->DocumentFileName = [] { return ActiveDocumentFileName(); };
    // A command the action module does not know counts as enabled; a known one follows its
    // action's Enabled state.
    panel->CssCommandEnabled = [actions](const QString &Command) {
        TAction *a = actions->FindAction(Command);
        return !a || a->Enabled();
    };
    panel->InsertNewCssRule = [] { InsertNewCssRule(); };
    panel->DuplicateCssRuleAtCaret = [] { DuplicateCssRuleAtCaret(); };
    panel->DeleteCssRuleAtCaret = [] { DeleteCssRuleAtCaret(); };

    TActionsHooks &h = actions->Hooks;
    h.OutlineCurrentLang = [panel] { return panel->Explorer().CurrentLang; };
    // Reports whether the language actually took: the result compares CurrentLang after the call
    // with the requested value, so a refused change reads as false.
    h.OutlineSetCurrentLang = [panel](int Lang) {
        panel->Explorer().SetCurrentLang(Lang, GetActiveDocType());
        return panel->Explorer().CurrentLang == Lang;
    };
    h.OutlineExecute = [panel](bool Rebuild) { panel->Execute(Rebuild); };

    // A Markdown heading clicked: the document's preview shows its block.
    e.ScrollMarkdownPreviewToCursor = [] {
        if (TPreviewHost *host = TPreviewHost::Of(DocumentManager().ActiveChild()))
            host->ScrollMarkdownPreviewToCursor();
    };
    // The active document's tab closed while the panel shows: the tree
    // empties (the language stays).
    QPointer<TOutlinePanel> guarded(panel);
    // The previous handler is captured by value and called first, so earlier listeners keep
    // working. The QPointer makes the new part do nothing once the panel has been destroyed.
    ClosedWindowHook = [previous = ClosedWindowHook, guarded](bool WasActive) {
        if (previous)
            previous(WasActive);
        if (WasActive && guarded && guarded->isVisible())
            guarded->ResetExplorer();
    };
    // A node's text dropped on a document's editor goes in at its caret.
    PanelDragDropHook = [previous = PanelDragDropHook, guarded](const QMimeData *Data, QObject *Source, bool Drop,
                                                               TChildForm *Form) {
        // Claims only drags whose source is this panel's tree and that carry text. It returns true
        // on a drag-over as well as on a drop, so the caller treats the drag as accepted here.
        // Anything else falls through to the previous handler, or to false when there is none.
        if (guarded && Source && Source == guarded->Tree() && Data && Data->hasText()) {
            if (Drop && Form && Form->Editor)
                InsertTextAtCaret(Form->Editor->Editor(), Data->text());
            return true;
        }
        return previous ? previous(Data, Source, Drop, Form) : false;
    };
    return panel;
}
