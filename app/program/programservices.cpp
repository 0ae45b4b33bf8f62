// The program's wiring: every service the running program installs before
// its data modules and main window exist.
#include "programservices.h"

#include "agentlauncher.h"
#include "agentservices.h"
#include "aiservices.h"
#include "pluginservices.h"
#include "authoringtools.h"
#include "cmd_codetools.h"
#include "cmd_validators.h"
#include "codeindexitems.h"
#include "codetoolrunners.h"
#include "cssvaluedialogs_ui.h"
#include "previewwindow_ui.h"
#include "selectfont_ui.h"
#include "datamain.h"
#include "docsyntaxcheck.h"
#include "doctyping.h"
#include "editorservices.h"
#include "hooks.h"
#include "intelligenceui.h"
#include "jscompletion.h"
#include "langdefs.h"
#include "jsxparser.h"
#include "langutil_declarations.h"
#include "livesyntaxcheck.h"
#include "navigationservices.h"
#include "notificationcenter.h"
#include "notificationview.h"
#include "parserstyledefaults.h"
#include "previewhost.h"
#include "remoteservices.h"
#include "qf_documents.h"
#include "services.h"
#include "stat_actions.h"
#include "tagforms.h"
#include "terminalservices.h"
#include "uiservices.h"
#include "validcss.h"
#include "webengine.h"
#include "welcomewizard.h"

void InstallProgramServices(TCodeIndex *Index)
{
    // The services of the GUI libraries: message boxes for the user, fonts
    // and screen sizes, the keyboard state and desktop opener of the editor.
    InstallFoundationUiServices();
    InstallEditorServices();
    // HTTPS trusts the system's certificates and those OpenSSL programs take
    // from SSL_CERT_FILE and SSL_CERT_DIR.
    TrustOpenSslEnvironmentCertificates();
    // The settings save stores which commands this run used.
    InstallUsageStringHook();
    // Token colours of the light or dark scheme.
    InstallParserStylesHook();
    // Desktop services of code intelligence (installed font families).
    InstallIntelligenceUiHooks();
    // Colour values painted on their own colour: hex values and the rgb(),
    // hsl() functions, read by the style-sheet reader (1-based positions).
    CssColorValueAtHook = [](const QString &Line, int Position, const QString &) {
        return GetColorValueAt(Line, Position + 1);
    };
    // JSX tags in scripts are told apart from comparisons by the JSX scanner.
    InstallJsxTagChecker();
    // Script completion in event attributes and the hints of script calls.
    InstallJsCompletionHooks();
    // Document windows get their preview pane, on the WebEngine engine.
    InstallWebTools();
    InstallCodeToolRunners();
    InstallCssValueDialogs();
    // The tag dialogs of the insert-tag commands, and the paragraph, media
    // query and meta viewport dialogs.
    InstallTagDialogs();
    // The colour picker of every colour choice, the character map and the
    // script-library, server-variable and framework windows.
    InstallAuthoringTools();
    InstallPreviewWindow();
    InstallSelectFontDialog();
    InstallPreviewHost();
    // Terminal panels: the agent log, their programs stopped with the window.
    InstallTerminalServices();
    // The first-run wizard, and web notifications on the browser engine.
    WelcomeWizardHook = ShowWelcomeWizard;
    NotificationWebViewHook = CreateNotificationWebView;
    // Typing aids of the document windows (end tags, pairs, Enter in pairs).
    InstallDocumentTypingHooks();
    // Escape removes the background check's error mark.
    InstallDocumentSyntaxCheckHooks();
    // The background check runs JSHint in the tool runner's page.
    InstallLiveSyntaxCheck();
    // CSS Check validates with the CSS profiles of the data folder; the
    // results come last rule first, so they are read from the end.
    CssCheckHook = [](const QString &Text, const QString &Profile, bool Markup, QList<TCssCheckMessage> &Messages) {
        TCSSVldtnRslts results;
        bool noCss = false;
        ValidateCss(Text, Profile, Markup, results, DefinitionFolder(), noCss);
        Messages.clear();
        for (qsizetype i = results.size() - 1; i >= 0; --i)
            for (const TVldtnMsg &m : results[i].Messages)
                Messages << TCssCheckMessage{results[i].Selector, m.Start, int(m.MsgType), m.MsgToShow};
        return !noCss;
    };
    // Search, navigation and projects.
    InstallNavigationServices();
    // Remote sites: the stored FTP sites follow the main window's life.
    InstallRemoteServices();
    // The AI service and the account: the Preferences' account buttons, the
    // first-show token check.
    InstallAiServices();
    // The coding agents' MCP servers (started by the agent launchers).
    InstallAgentServices();
    // Claude Code and Codex from the AI menu and from requests while an
    // agent is the chosen model.
    InstallAgentLauncherServices();
    // Plug-ins: loaded at start (not in safe mode), their signals, the
    // pending zip files and "ready" at the first show.
    InstallPluginServices();
    // The code tools and the folder mappings name the active document.
    ActiveDocumentFileNameHook = [] { return ActiveDocumentFileName(); };
    // The code index's scanner takes every saved file.
    if (Index)
        QueueSavedFileScanHook = [Index](const QString &FileName) { Index->Items.QueueSavedFileScan(FileName); };
    else
        QueueSavedFileScanHook = nullptr;
}
