// The program's entry: the main block runs the start (a help request, a
// second start that hands its files to the running instance, or the
// instance), creates the data modules and the main window, and runs the
// event loop until the window closes.
//
// The services of the GUI libraries (message boxes for the user, fonts and
// screen sizes, the keyboard state and desktop opener of the editor) are
// installed as the application object is made.
#include "codeindexitems.h"
#include "hooks.h"
#include "handoverwire.h"
#include "buildinfo.h"
#include "dataactions.h"
#include "docsyntaxcheck.h"
#include "doctyping.h"
#include "editorservices.h"
#include "intelligenceui.h"
#include "mainform.h"
#include "jscompletion.h"
#include "jsxparser.h"
#include "livesyntaxcheck.h"
#include "parserstyledefaults.h"
#include "smallforms.h"
#include "stat_actions.h"
#include "startup.h"
#include "uiservices.h"
#include "previewhost.h"
#include "webengine.h"
#include "codetoolrunners.h"
#include "notificationcenter.h"
#include "notificationview.h"
#include "welcomewizard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

#include <memory>

int main(int argc, char **argv)
{
    // The browser engine's process settings come before the application.
    PrepareWebEngine();
    // The launcher `vellumo` hands a second start's files over before this
    // program is loaded. Started by itself, a second start hands its files to
    // the running instance here, before the GUI libraries start (a core
    // application is enough for that). File names are made absolute first:
    // the instance works in another folder. A help request keeps its
    // parameters and is decided later.
    std::unique_ptr<TProgramStart> start;
    {
        QCoreApplication core(argc, argv);
        QStringList params = core.arguments().mid(1);
        if (!IsHelpViewerStart(params)) {
            const std::u16string cwd = QDir::currentPath().toStdU16String();
            for (QString &p : params)
                p = QString::fromStdU16String(wire::AbsoluteFileParam(p.toStdU16String(), cwd));
        }
        start = std::make_unique<TProgramStart>(params);
        start->DecideInstance();
        if (start->Role == TInstanceRole::HandedOver)
            return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMO_VERSION_STRING));
    // Also made when the application object is created; named here so that
    // the program links them.
    InstallFoundationUiServices();
    InstallEditorServices();
    // The settings save stores which commands this run used.
    InstallUsageStringHook();
    InstallParserStylesHook();
    // Desktop services of code intelligence (installed font families).
    InstallIntelligenceUiHooks();
    // JSX tags in scripts are told apart from comparisons by the JSX scanner.
    InstallJsxTagChecker();
    // Script completion in event attributes and the hints of script calls.
    InstallJsCompletionHooks();
    // Document windows get their preview pane, on the WebEngine engine.
    InstallWebTools();
    InstallCodeToolRunners();
    InstallPreviewHost();
    // The first-run wizard, and web notifications on the browser engine.
    WelcomeWizardHook = ShowWelcomeWizard;
    NotificationWebViewHook = CreateNotificationWebView;
    // Typing aids of the document windows (end tags, pairs, Enter in pairs).
    InstallDocumentTypingHooks();
    // Escape removes the background check's error mark.
    InstallDocumentSyntaxCheckHooks();
    // The background check runs JSHint in the tool runner's page.
    InstallLiveSyntaxCheck();
    // The code index: its scanner thread runs until the end of main.
    TCodeIndex codeIndex;
    QueueSavedFileScanHook = [&codeIndex](const QString &FileName) { codeIndex.Items.QueueSavedFileScan(FileName); };

    std::unique_ptr<TQuarnfold> window;
    std::unique_ptr<TfmSplash> splash;
    TStartupHooks hooks;
    hooks.ShowSplash = [&] {
        splash = std::make_unique<TfmSplash>();
        splash->ShowAndPaint();
    };
    hooks.CreateMainWindow = [&] {
        TDataActions *actions = DataActions();
        if (!actions)
            return false;
        // The code-library catalogue, read as the main window is made.
        LoadExtLibraries();
        window = std::make_unique<TQuarnfold>(*actions, start->Params(), start.get());
        // The first show ends with the splash window gone.
        QObject::connect(window.get(), &TQuarnfold::FirstShowDone, [&splash] { splash.reset(); });
        window->show();
        return true;
    };
    hooks.ReportError = [](const QString &Message) {
        QMessageBox::critical(nullptr, ApplicationTitle(), Message);
    };
    const int code = start->Run(hooks);
    window.reset();
    // Closed document windows go before the parsers they use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The start (with the data modules) goes while the application lives.
    start.reset();
    return code;
}
