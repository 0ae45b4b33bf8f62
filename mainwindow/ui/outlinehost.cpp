#include "outlinehost.h"

#include "codetext.h"
#include "dataactions.h"
#include "easyedit.h"
#include "editprocs.h"
#include "editprocs_css.h"
#include "mainform.h"
#include "outlinepanel.h"
#include "qf_documents.h"
#include "qf_editor.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QMessageBox>
#include <QUrl>

TOutlinePanel *InstallOutlinePanel(TQuarnfold *Window)
{
    QDockWidget *dock = Window->DockByName(QStringLiteral("dockPanelCodeExplorer"));
    TDataActions *actions = DataActions();
    if (!dock || !actions)
        return nullptr;
    auto *panel = new TOutlinePanel(dock);
    dock->setWidget(panel);
    TOutlineExplorer &e = panel->Explorer();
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
    panel->CssCommandEnabled = [actions](const QString &Command) {
        TAction *a = actions->FindAction(Command);
        return !a || a->Enabled();
    };
    panel->InsertNewCssRule = [] { InsertNewCssRule(); };
    panel->DuplicateCssRuleAtCaret = [] { DuplicateCssRuleAtCaret(); };
    panel->DeleteCssRuleAtCaret = [] { DeleteCssRuleAtCaret(); };

    TActionsHooks &h = actions->Hooks;
    h.OutlineCurrentLang = [panel] { return panel->Explorer().CurrentLang; };
    h.OutlineSetCurrentLang = [panel](int Lang) {
        panel->Explorer().SetCurrentLang(Lang, GetActiveDocType());
        return panel->Explorer().CurrentLang == Lang;
    };
    h.OutlineExecute = [panel](bool Rebuild) { panel->Execute(Rebuild); };
    return panel;
}
