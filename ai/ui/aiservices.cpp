/*
 * Connects the program's AI hook tables to the real UI: the main window, the chat dock and its
 * panel, the prompt dialog, the tool rounds and the active editor. InstallAiServices fills the
 * account hooks of the Preferences, the first-show login, the account message boxes and the quit
 * handling, then calls InstallAssistant for the assistant, chat, round and editor hooks and
 * InstallAIToolServices for the tool calls. Each hook looks up the main window, panel, dialog or
 * editor when it is called, and does nothing or returns an empty value when that object is absent.
 * A 100 ms application timer submits resolved rounds and pumps the request queue only while no
 * chat panel exists.
 */
#include "aiservices.h"

#include "aitoolsrun.h"

#include "aisystemprompt.h"
#include "aitoolround.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_ai.h"
#include "codeindexscanner.h"
#include "constants.h"
#include "easyedit.h"
#include "frmaihistory.h"
#include "frmaiprogress.h"
#include "frmaiprompt.h"
#include "frmaipreview.h"
#include "frmaisettings.h"
#include "mainform.h"
#include "pnaichat.h"
#include "hooks.h"
#include "datamainui.h"
#include "preferences.h"
#include "projects.h"
#include "qf_account.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"
#include "qf_documents.h"
#include "qf_editor.h"
#include "services.h"
#include "startup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

namespace {

// Looks the chat dock up on the main window by its object name; null when there is no main window
// or no dock of that name.
QDockWidget *ChatDock()
{
    TQuarnfold *main = TQuarnfold::Instance();
    return main ? main->DockByName(QStringLiteral("dockPanelAIChat")) : nullptr;
}

// True when the focus widget is Container itself or lies inside it; false when either of them is
// null.
bool FocusInside(QWidget *Container)
{
    QWidget *focus = QApplication::focusWidget();
    return Container && focus && (focus == Container || Container->isAncestorOf(focus));
}

// Gathers the editor facts the assistant hook asks for. The indexed file count is filled even
// without a document; with no active document or editor the facts return with HasDocument left
// unset. The menu and preference page texts are lambdas, so they are built only when the caller
// runs them.
TAIEditorFacts EditorFacts(int Action)
{
    TAIEditorFacts f;
    // The size of the project as the code index last listed it.
    if (LibraryScanner)
        f.IndexedFiles = LibraryScanner->FScannedFilesCount.load();
    TChildForm *child = DocumentManager().ActiveChild();
    TEasyEdit *editor = GetActiveEditor();
    if (!child || !editor)
        return f;
    f.HasDocument = true;
    // For every Action other than 1 and 100 to 102, the editor's own selection is snapped to a
    // line start before its text is read.
    if (Action != 1 && (Action < 100 || Action > 102))
        SnapSelectionToLineStart(*editor);
    f.Selection = LimitSelectionText(editor->SelText());
    QString word;
    f.Language = CodeLanguageName(child->GetCodeData(word));
    f.FileType = DocTypeLanguageName(child->DocType);
    f.FullFileName = child->FName;
    f.FileName = QFileInfo(child->FName).fileName();
    QString root;
    // The project root that goes along with the open file names; it stays empty when no project is
    // selected or its folder fails to load.
    if (!SelectedProject.isEmpty()) {
        TProjectFolder p;
        if (LoadProjectFolder(SelectedProject, p))
            root = p.RootFolder;
    }
    f.OpenTabs = OpenTabsSummary(ListOpenFileNames(), root, 500);
    f.MainMenuText = [] {
        TQuarnfold *main = TQuarnfold::Instance();
        return main ? main->DumpMainMenuAsText() : QString();
    };
    f.PreferencesPagesText = [] {
        TQuarnfold *main = TQuarnfold::Instance();
        if (!main)
            return QString();
        // A preferences dialog is built on the stack on each call just to read its navigator tree
        // as text, and it is destroyed when the lambda returns.
        TfmPreferences prefs(main->Environment, main);
        return TreeViewToText(prefs.Navigator);
    };
    return f;
}

void InstallAssistant()
{
    AIServices().ShowAIPromptForAction = [](int Type) { ShowAIPromptForAction(Type); };
    AIServices().ShowAIHistory = [] { return ShowAIHistory(); };
    AIServices().ShowAISettings = [] { ShowAISettings(); };
    PreferencesHooks.AIModelListForDisplay = [] { return AIModelListLines(); };
    PreferencesHooks.AIModelRequestName = [](const QString &Name) { return AIModelRequestName(Name); };
    PreferencesHooks.AIModelDisplayName = [](const QString &Name) { return AIModelDisplayName(Name); };
    AIEditorFactsHook = EditorFacts;

    // The chat panel in its dock; "AI Chat" shows and hides it.
    AIServices().ShowAIChatPanel = [] { ShowAIChatPanel(true); };
    AIServices().CloseAIChatPanel = [] { CloseAIChatPanel(); };
    AIChatHooks.Exists = [] { return AIChatPanel() != nullptr; };
    AIChatHooks.ShowAIChatPanel = [](bool Show) { ShowAIChatPanel(Show); };
    // The page message is marked for recording only while the chat history is recording and the
    // command is one of the recorded kinds.
    AIChatHooks.Send = [](const QString &Command, const QString &Data) {
        if (TpnAIChat *panel = ShowAIChatPanel(false))
            panel->SendToPage(Command, Data, AIChatHistory.Recording() && IsRecordedChatCommand(Command));
    };
    AIPartialResponseHook = [](const QString &Html) { AIChat::UpdatePartialResponse(Html); };
    AIPartialThoughtHook = [](const QString &Text) { AIChat::UpdatePartialThought(Text); };
    AIChatSelectionChangedHook = [] {
        if (TpnAIChat *panel = AIChatPanel())
            panel->SelectionUpdated();
    };
    // The tool round of the chat: cards in the chat view, decisions from
    // its links and the prompt dialog.
    AIChatHooks.HasOpenRound = [] { return AIToolRounds().HasOpenRound(); };
    AIChatHooks.CancelRoundSilently = [](const QString &Why) { AIToolRounds().CancelRoundSilently(Why); };
    AIChatHooks.ReplyInsteadOfRound = [](const QString &Prompt, const QString &ShowPrompt, int Action,
                                         const QStringList &Files, bool FromDialog, bool DenyPending) {
        AIToolRounds().ReplyInsteadOfRound(Prompt, ShowPrompt, Action, Files, FromDialog, DenyPending);
    };
    AIChatHooks.RoundHasRunningSlots = [] { return AIToolRounds().RoundHasRunningSlots(); };
    // The panel is shown first so the cards of the round have a view to appear in.
    AIChatHooks.ProcessToolsRequest = [](const QString &ToolUse) {
        AIChatHooks.ShowAIChatPanel(true);
        AIToolRounds().ProcessToolsRequest(ToolUse);
    };
    // Round updates wait for the page like other messages; a round shown
    // again after a replay goes to the page directly.
    AIToolRoundHooks.Send = [](const QString &Command, const QString &Data, bool Record) {
        TpnAIChat *panel = ShowAIChatPanel(false);
        if (!panel)
            return;
        // Recorded messages and round_update go through SendToPage; everything else goes through
        // SendPageCommand.
        if (Record || Command == u"round_update")
            panel->SendToPage(Command, Data, Record && AIChatHistory.Recording());
        else
            panel->SendPageCommand(Command, Data, true);
    };
    AIToolRoundHooks.AddError = [](const QString &Text) { AIChat::AddError(Text); };
    AIToolRoundHooks.ShowReplyPrompt = [] { ShowAIPromptForAction(aiaChat); };
    AIToolRoundHooks.AskText = [](const QString &Caption, const QString &Placeholder,
                                  std::function<void(const QString &, const QStringList &)> Submit) {
        ShowAIPromptWithCallback(std::move(Submit), Caption, Placeholder);
    };
    AIToolRoundHooks.ProjectRoot = [] {
        TProjectFolder p;
        return !SelectedProject.isEmpty() && LoadProjectFolder(SelectedProject, p) ? p.RootFolder : QString();
    };
    AIToolRoundHooks.ProgramClosing = [] { return AIProgramClosing.load(); };
    // Loading a stored conversation cancels any open tool round first, without a message in the
    // chat.
    TfmAIHistory::BeforeLoad = [] { AIToolRounds().CancelRoundSilently(QStringLiteral("conversation loaded")); };
    // The panel's 100 ms timer submits resolved rounds and pumps the queue;
    // until the panel exists this one does.
    if (auto *app = QCoreApplication::instance()) {
        // The timer is a child of the application object, so it runs until the application is
        // destroyed; once a chat panel exists each tick returns at once, leaving the work to the
        // panel's own timer.
        auto *pump = new QTimer(app);
        pump->setObjectName(QStringLiteral("AIRequestQueueTimer"));
        pump->setInterval(100);
        QObject::connect(pump, &QTimer::timeout, [] {
            if (AIChatPanel())
                return;
            AIToolRounds().SubmitResolvedRound();
            PumpAIRequestQueue();
        });
        pump->start();
    }
    RestoreConversationHistoryHook = [] {
        if (TpnAIChat *panel = AIChatPanel())
            panel->RestoreConversationHistory();
    };

    AIEditorHooks.EditorActive = [] { return GetActiveEditor() != nullptr; };
    // Code, FileName and Line stay as the caller passed them when there is no editor or document;
    // Line is the top row of the selection, or -1 when nothing is selected.
    AIEditorHooks.SelectedCode = [](int Action, QString &Code, QString &FileName, int &Line) {
        TEasyEdit *e = GetActiveEditor();
        TChildForm *child = DocumentManager().ActiveChild();
        if (!e || !child)
            return;
        if (Action != 1 && (Action < 100 || Action > 102))
            SnapSelectionToLineStart(*e);
        Code = e->SelText();
        FileName = child->FName;
        Line = Code.isEmpty() ? -1 : e->SelRect().top();
    };
    AIEditorHooks.NeedFocusToEditor = [] {
        TChildForm *child = DocumentManager().ActiveChild();
        return child && child->NeedFocusToEditor();
    };
    AIEditorHooks.SetEditorFocus = [] {
        if (TQuarnfold *main = TQuarnfold::Instance())
            main->SetEditorFocus();
    };
    AIEditorHooks.InputHasFocus = [] {
        // The chat input counts as focused when focus is in the chat dock or on the panel's
        // browser, or else inside a visible prompt dialog.
        if (QDockWidget *dock = ChatDock(); dock && (FocusInside(dock) || (AIChatPanel() && AIChatPanel()->Browser() &&
                                                                          AIChatPanel()->Browser()->hasFocus())))
            return true;
        TfmAIPrompt *d = AIPromptDialog();
        return d && d->isVisible() && FocusInside(d);
    };
    AIEditorHooks.PromptDialogExists = [] { return AIPromptDialog() != nullptr; };
    AIEditorHooks.ShowPromptDialogAgain = [] {
        AIChatHooks.ShowAIChatPanel(true);
        if (TfmAIPrompt *d = AIPromptDialog()) {
            d->show();
            d->raise();
        }
    };
    // Both server calls wait for the reply before the hook returns, with the outcome in Result.
    AIEditorHooks.BlockingPrompt = [](const QString &Json, THttpRequestResult &Result) {
        AIServerRequestBlocking(Json, Result);
    };
    AIEditorHooks.BlockingMeta = [](const QString &Json, THttpRequestResult &Result) {
        AIServerMetaRequestBlocking(Json, Result);
    };
    AIEditorHooks.AskYesNo = [](const QString &Text) {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(), Text, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        return box.exec() == QMessageBox::Yes;
    };
    AIEditorHooks.OpenUrl = [](const QString &Url) {
        // An installed OpenUrlHook takes precedence over the desktop's default URL handler.
        if (OpenUrlHook)
            OpenUrlHook(Url);
        else
            QDesktopServices::openUrl(QUrl(Url));
    };
    AIEditorHooks.ReplaceSelection = [](const QString &Code) {
        if (TEasyEdit *e = GetActiveEditor())
            e->SetSelText(Code);
    };
    InstallAIPreviewServices();
}

} // namespace

// Fills the account hooks first, then the assistant and tool hooks, then the account message and
// change hooks, and last the quit handler.
void InstallAiServices()
{
    PreferencesHooks.LoginRequest = [](const QString &Email, const QString &Password, std::function<void()> Done) {
        LoginRequest(Email, Password, false, ApplicationTitle(), std::move(Done));
    };
    PreferencesHooks.RegisterRequest = [](const QString &Email, const QString &Password, std::function<void()> Done) {
        RegisterRequest(Email, Password, ApplicationTitle(), std::move(Done));
    };
    PreferencesHooks.LogoutRequest = [](std::function<void()> Done) { LogoutRequest(std::move(Done)); };
    PreferencesHooks.RequestRemainingCredits = [](std::function<void(int Status, const QString &Content)> Done) {
        // Done may be empty; the wrapper calls it with the HTTP code and content only when it is
        // set.
        RequestRemainingCredits([Done](const THttpRequestResult &R) {
            if (Done)
                Done(R.Code, R.Content);
        });
    };
    // The first show also opens the stored conversation (after the clean-up
    // of old ones).
    FirstShowHooks.AccountLogin = [] {
        AccountStartupLogin(ApplicationTitle());
        CleanupConversationFolder();
        LoadCurrentAIConversation();
        // The chat dock shown by a restored layout, a tab click or the View
        // menu gets its panel.
        if (QDockWidget *dock = ChatDock()) {
            // The dock is the connection's context object, so the connection ends when the dock is
            // destroyed.
            QObject::connect(dock, &QDockWidget::visibilityChanged, dock, [](bool Visible) {
                if (Visible)
                    ShowAIChatPanel(false);
            });
            // Covers a dock that was already visible before the connection was made and so sends
            // no visibility change.
            if (dock->isVisible())
                ShowAIChatPanel(false);
        }
    };
    InstallAssistant();
    InstallAIToolServices();
    // Kind 0 gives a critical box, 1 a warning and any other value an information box; the owner
    // is whatever window is active at that moment and may be null.
    AccountMessageHook = [](int Kind, const QString &Text) {
        QWidget *owner = QApplication::activeWindow();
        if (Kind == 0)
            QMessageBox::critical(owner, ApplicationTitle(), Text);
        else if (Kind == 1)
            QMessageBox::warning(owner, ApplicationTitle(), Text);
        else
            QMessageBox::information(owner, ApplicationTitle(), Text);
    };
    AccountChangedHook = [] {
        // The open Preferences dialog refreshes its account controls; a hidden or missing dialog
        // is left as it is.
        if (TfmPreferences *p = TfmPreferences::Current(); p && p->isVisible())
            p->AccountToControls();
    };
    // Partial texts are no longer handed over once the program ends, and the
    // running request is cancelled.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
            // The flag is set before the request is cancelled, so callbacks that run during the
            // cancel already see the program closing.
            AIProgramClosing = true;
            CancelCurrentAIRequest();
            FinalizeToolSearches();
            // The pasted image files are removed from disk at quit.
            for (const QString &f : AIPastedImageFiles())
                QFile::remove(f);
        });
}
