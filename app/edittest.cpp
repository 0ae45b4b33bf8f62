// The developer window: hosts the document area with the document windows
// until the main window exists, and installs the services the documents ask
// for (status bar, title, the outside-change timer, command states, the
// prompt and Save As dialogs). Files open, save and close through the
// documents' own operations; there is no other open or save path.
//
//   edittest [--dark] [--screenshot PNG [--size WxH]] [--resave] FILE...
//
// --screenshot paints the window off-screen into PNG and quits (exit code 0
// when the file was written); --dark uses the dark colours; --resave saves
// every file as Ctrl+S would and quits.
#include "childform.h"
#include "programservices.h"
#include "childformmanager.h"
#include "docloader.h"
#include "docrecovery.h"
#include "documentarea.h"
#include "documentdialogs.h"
#include "doctext.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "editorservices.h"
#include "filetypes.h"
#include "hooks.h"
#include "intelligenceui.h"
#include "jscompletion.h"
#include "jsxparser.h"
#include "macros.h"
#include "macrosedit.h"
#include "newdocuments.h"
#include "qf_documents.h"
#include "previewhost.h"
#include "sharedparsers.h"
#include "webengine.h"

#include "appfolders.h"
#include "constants.h"
#include "myunicode.h"
#include "parserstyledefaults.h"
#include "parserstyles.h"
#include "paths.h"
#include "services.h"
#include "textfile.h"
#include "uiservices.h"
#include "stringprocs.h"
#include "uitexts.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTabBar>
#include <QKeyEvent>
#include <QWebEngineView>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Main window for the developer build, holding a TDocumentArea as its central widget. The document
// code reaches its status panes, title, timer and command states only through the global hooks set
// in InstallHooks.
class TDevWindow : public QMainWindow
{
public:
    // Construction order matters: CreateMenus must fill FDocumentActions before its closing
    // UpdateActions call. The application-wide event filter goes in last and stays only until the
    // first editor paint.
    TDevWindow()
    {
        setObjectName(QStringLiteral("DevWindow"));
        setWindowTitle(QStringLiteral("Vellumo"));
        FArea = new TDocumentArea(this);
        setCentralWidget(FArea);
        // Status panes: position, modified, size, encoding, then the main pane.
        for (QLabel **pane : {&FPosition, &FModified, &FSize, &FEncoding}) {
            *pane = new QLabel(this);
            (*pane)->setMinimumWidth(80);
            // The four fixed panes are added without stretch, so they keep their widths; FMain is
            // added next with stretch 1 and takes all the remaining width.
            statusBar()->addWidget(*pane);
        }
        FPosition->setAlignment(Qt::AlignCenter);
        FMain = new QLabel(this);
        statusBar()->addWidget(FMain, 1);
        // The timer is single-shot and QTimer::start restarts it when it is already running.
        // Several StartTmpTimerHook calls within 200 ms therefore lead to a single check, 200 ms
        // after the last call.
        FTmpTimer.setSingleShot(true);
        FTmpTimer.setInterval(200);
        // The active child is looked up when the timer fires, not when it was started. The check
        // goes to whichever document is active at that moment, and nothing happens when there is
        // none.
        connect(&FTmpTimer, &QTimer::timeout, this, [] {
            // The outside-change check of the activated document.
            if (TChildForm *w = DocumentManager().ActiveChild())
                w->OnActivateTimer();
        });
        CreateMenus();
        InstallHooks();
        // The title names the document only once an editor has painted.
        qApp->installEventFilter(this);
    }

    // Undoes the constructor's global setup: the application event filter first, then the document
    // hooks and manager state. SaveAsDialogHook is set to null explicitly.
    ~TDevWindow() override
    {
        qApp->removeEventFilter(this);
        ResetDocumentHooks();
        ResetDocumentManagerState();
        SaveAsDialogHook = nullptr;
    }

    void NewDocument()
    {
        NewDefaultDocument();
    }

protected:
    // The window closes only when CloseDocumentsForShutdown returns true; otherwise the event is
    // ignored and everything stays open.
    void closeEvent(QCloseEvent *e) override
    {
        if (CloseDocumentsForShutdown())
            e->accept();
        else
            e->ignore();
    }

    // Sees every object's events until the first Paint sent to a child of a TEasyEditWidget. It
    // then sets FPainted, removes itself and queues UpdateTitle with a zero timer, so the title
    // changes after the current paint has been handled. Every event is still passed on to the base
    // class filter.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!FPainted && e->type() == QEvent::Paint && o->parent() &&
            dynamic_cast<TEasyEditWidget *>(o->parent())) {
            FPainted = true;
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { UpdateTitle(); });
        }
        return QMainWindow::eventFilter(o, e);
    }

private:
    // Shows only the fixed application name until an editor has painted, and whenever no document
    // is active. Otherwise it shows the document's panel caption, then " - ", then the name.
    void UpdateTitle()
    {
        TChildForm *w = DocumentManager().ActiveChild();
        if (!w || !FPainted) {
            setWindowTitle(QStringLiteral("Vellumo"));
            return;
        }
        setWindowTitle(DocumentPanelCaption(w) + QStringLiteral(" - Vellumo"));
    }

    // Kind 1 means emphasis, shown as bold text in a highlight colour. The status bar counts as
    // dark when its text colour is exactly white; a pale highlight is then used instead of the red
    // one. Any other Kind gives normal weight and the bar's own text colour.
    void SetStatus(const QString &Text, int Kind)
    {
        QFont f = FMain->font();
        f.setBold(Kind == 1);
        FMain->setFont(f);
        QPalette p = FMain->palette();
        const bool darkBar = statusBar()->palette().color(QPalette::WindowText) == Qt::white;
        p.setColor(QPalette::WindowText, Kind == 1 ? (darkBar ? QColor(0xFF, 0xF0, 0xD0) : QColor(0xFF, 0, 0))
                                                   : statusBar()->palette().color(QPalette::WindowText));
        FMain->setPalette(p);
        FMain->setText(Text);
    }

    // Binds the global hook variables to this window. Most lambdas capture this, so they call into
    // this particular window object.
    void InstallHooks()
    {
        ApplicationTitleHook = [] { return QStringLiteral("Vellumo"); };
        SetStatusTextHook = [this](const QString &Text, int Kind) { SetStatus(Text, Kind); };
        ShowStatusPositionHook = [this](int Line, int Column) {
            FPosition->setText(QString::asprintf("%d : %d", Line + 1, Column + 1));
        };
        // The pane shows the text in Modif while the document is modified and is empty otherwise.
        ShowStatusModifiedHook = [this](bool Modified) { FModified->setText(Modified ? Modif : QString()); };
        ShowStatusSizeHook = [this](qint64 Length) { FSize->setText(FormatFileSize(Length)); };
        ShowStatusEncodingHook = [this](const TEncoding *Encoding) {
            static const char *names[] = {"ANSI", "UTF-8", "UTF-8 *", "UTF-16"};
            const int code = EncodingToType(Encoding, quint8(DefaultEncoding));
            // EncodingToType receives DefaultEncoding as its second argument. Codes 0 to 3 index
            // the names table, so code 2 shows "UTF-8 *"; any other code clears the pane.
            FEncoding->setText(code >= 0 && code < 4 ? QString::fromLatin1(names[code]) : QString());
        };
        UpdateAppTitleHook = [this] { UpdateTitle(); };
        StartTmpTimerHook = [this] { FTmpTimer.start(); };
        EnableActionsHook = [this] { UpdateActions(); };
        IsDocumentHostWindowHook = [this](const QWidget *w) { return w == this; };
        // UpdateActions is deferred with a zero timer, so it runs after control returns to the
        // event loop rather than inside the close call.
        ClosedWindowHook = [this](bool) { QTimer::singleShot(0, this, [this] { UpdateActions(); }); };
        InstallDocumentDialogs(this);
    }

    // Document actions are enabled only when at least one child is not marked FlagClosed. Children
    // still in the list but flagged closed do not count. With no children at all, every action in
    // FDocumentActions is disabled.
    void UpdateActions()
    {
        bool any = false;
        for (TChildForm *w : DocumentManager().Children())
            any |= !w->FlagClosed;
        for (QAction *a : FDocumentActions)
            a->setEnabled(any);
    }

    // The action is parented to the window and also added to the window itself, so its shortcut
    // works without the menu being open. NeedsDocument places it in FDocumentActions, whose
    // enabled state UpdateActions controls.
    QAction *AddAction(QMenu *Menu, const QString &Name, const QString &Text, const QKeySequence &Key,
                       std::function<void()> Run, bool NeedsDocument)
    {
        auto *a = new QAction(Text, this);
        a->setObjectName(Name);
        a->setShortcut(Key);
        connect(a, &QAction::triggered, this, std::move(Run));
        Menu->addAction(a);
        addAction(a);
        if (NeedsDocument)
            FDocumentActions << a;
        return a;
    }

    void CreateMenus()
    {
        QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
        AddAction(file, QStringLiteral("ActFileNew"), QStringLiteral("&New"), QKeySequence::New,
                  [this] { NewDocument(); }, false);
        AddAction(file, QStringLiteral("ActFileOpen"), QStringLiteral("&Open..."), QKeySequence::Open, [this] {
            QFileDialog dlg(this, QStringLiteral("Open"));
            // Each selected file goes to OpenFile. The results are not checked, so a file that
            // fails to open does not stop the others.
            dlg.setOption(QFileDialog::DontUseNativeDialog, true);
            dlg.setFileMode(QFileDialog::ExistingFiles);
            if (dlg.exec() != QDialog::Accepted)
                return;
            for (const QString &f : dlg.selectedFiles())
                OpenFile(f, false);
        }, false);
        AddAction(file, QStringLiteral("ActNewFromTemplate"), QStringLiteral("New from &Template..."), QKeySequence(),
                  [this] {
                      TfmTemplates dlg(this);
                      // Exec on the dialog, which performs the chosen template, runs only after
                      // the modal exec returned Accepted.
                      if (dlg.exec() == QDialog::Accepted)
                          dlg.Exec();
                  },
                  false);
        AddAction(file, QStringLiteral("ActNewPage"), QStringLiteral("Create HTML &Page..."), QKeySequence(), [this] {
            QString text;
            if (ShowNewHtmlDocumentDialog(text, this))
                NewDocumentWithText(QStringLiteral("*.htm"), text, false);
        }, false);
        // The dialog is seeded from MacroSettings. The settings are written back only when the
        // dialog is accepted and a document was active before it opened; cancelling, or having no
        // document, leaves them unchanged. The chosen macro list is then copied into that
        // document's source and played giRunTimes times, with the negation of gbRunTimes as the
        // third argument.
        AddAction(file, QStringLiteral("ActMacros"), QStringLiteral("Edit && Run &Macros..."), QKeySequence(), [this] {
            TfmMacrosEdit dlg(this);
            dlg.gsLastUsed = MacroSettings.gsMacroLastUsed;
            dlg.giRunTimes = MacroSettings.giMacroRunTimes;
            dlg.gbRunTimes = MacroSettings.gbMacroRunTimes;
            TChildForm *w = DocumentManager().ActiveChild();
            if (dlg.exec() != QDialog::Accepted || !w)
                return;
            MacroSettings.gsMacroLastUsed = dlg.gsLastUsed;
            MacroSettings.giMacroRunTimes = dlg.giRunTimes;
            MacroSettings.gbMacroRunTimes = dlg.gbRunTimes;
            CopyUndoList(dlg.MacroList, w->EditSource()->MacroList());
            PlayMacro(w->Editor->Editor(), dlg.giRunTimes, !dlg.gbRunTimes);
        }, true);
        file->addSeparator();
        AddAction(file, QStringLiteral("ActFileSave"), QStringLiteral("&Save"), QKeySequence::Save,
                  [] { SaveActiveDocument(); }, true);
        AddAction(file, QStringLiteral("ActFileSaveAs"), QStringLiteral("Save &As..."), QKeySequence(), [] {
            if (TChildForm *w = DocumentManager().ActiveChild())
                w->SaveFileAs(false);
        }, true);
        AddAction(file, QStringLiteral("ActFileSaveAll"), QStringLiteral("Sa&ve All"),
                  QKeySequence(QStringLiteral("Ctrl+Shift+S")), [] { SaveAllModifiedDocuments(); }, true);
        file->addSeparator();
        AddAction(file, QStringLiteral("ActClose"), QStringLiteral("&Close"), QKeySequence(QStringLiteral("Ctrl+W")),
                  [] {
                      if (TChildForm *w = DocumentManager().ActiveChild())
                          w->CloseWindow();
                  },
                  true);
        AddAction(file, QStringLiteral("ActCloseAll"), QStringLiteral("C&lose All"), QKeySequence(),
                  [] { CloseAllDocuments(); }, true);
        AddAction(file, QStringLiteral("ActCloseAllOther"), QStringLiteral("Cl&ose Other"), QKeySequence(),
                  [] { CloseOtherDocuments(); }, true);
        file->addSeparator();
        // Exit goes through close(), so the same closeEvent shutdown check applies as for the
        // window's close button.
        AddAction(file, QStringLiteral("ActExit"), QStringLiteral("E&xit"), QKeySequence::Quit, [this] { close(); },
                  false);
        QMenu *window = menuBar()->addMenu(QStringLiteral("&Window"));
        // Qt::Horizontal is used for "side by side" and Qt::Vertical for "below".
        AddAction(window, QStringLiteral("ActSplitHorizontally"), QStringLiteral("Split &Side by Side"),
                  QKeySequence(), [] {
                      if (TChildForm *w = DocumentManager().ActiveChild())
                          CreateSplitView(w, Qt::Horizontal);
                  },
                  true);
        AddAction(window, QStringLiteral("ActSplitVertically"), QStringLiteral("Split &Below"), QKeySequence(), [] {
            if (TChildForm *w = DocumentManager().ActiveChild())
                CreateSplitView(w, Qt::Vertical);
        }, true);
        // Called once here so that, before any document exists, the document-only actions start
        // out disabled.
        UpdateActions();
    }

    TDocumentArea *FArea;
    QLabel *FPosition = nullptr, *FModified = nullptr, *FSize = nullptr, *FEncoding = nullptr, *FMain = nullptr;
    QTimer FTmpTimer;
    QList<QAction *> FDocumentActions;
    // Stays true once the first editor paint has been seen; UpdateTitle checks it before naming a
    // document.
    bool FPainted = false;
};

// Shows the active document's preview in tab Tab, types Text at the caret
// and, for a screenshot, waits until the refreshed page has loaded.
void ShowPreviewForScreenshot(int Tab, const QString &Text, bool Wait)
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w)
        return;
    // Looks for the preview's web view both before and after running start, because start may be
    // what creates it. It returns without waiting when there is no view or Wait is false.
    // Otherwise it waits for loadFinished or the 15000 ms limit, whichever comes first, and then a
    // further 500 ms.
    auto waitForLoad = [&](auto start) {
        QWebEngineView *view = w->PreviewPart->findChild<QWebEngineView *>();
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QMetaObject::Connection c;
        start();
        if (!view)
            view = w->PreviewPart->findChild<QWebEngineView *>();
        if (!view || !Wait)
            return;
        c = QObject::connect(view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
        limit.start(15000);
        loop.exec();
        // Disconnecting here means only the 500 ms timer can end the second wait, not a later
        // loadFinished.
        QObject::disconnect(c);
        // Let the page paint.
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
    };
    waitForLoad([&] { w->TabSet->setCurrentIndex(Tab); });
    if (Text.isEmpty())
        return;
    w->Editor->setFocus();
    // Each character is sent synchronously as a KeyPress with key code 0 and the character as its
    // text. No key-release events are sent.
    for (const QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w->Editor, &press);
    }
    // When the document has a preview host, the preview is refreshed and, under the same Wait
    // rule, loaded again with the typed text.
    if (TPreviewHost *h = TPreviewHost::Of(w))
        waitForLoad([&] { h->ActRefreshExecute(); });
}

} // namespace

int main(int argc, char **argv)
{
    // Called before the QApplication is constructed.
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    // The program's own services; this window adds only itself.
    InstallProgramServices(nullptr);
    QStringList args = app.arguments().mid(1);
    bool dark = false, resave = false;
    QString shot, typed;
    int previewTab = 0;
    QSize size(1000, 640);
    QStringList files;
    // An option that needs a value but is the last argument, and any unknown argument, falls
    // through to the file list. For example, a trailing "--size" is treated as a file name.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--resave")) {
            resave = true;
        } else if (args[i] == QLatin1String("--dark")) {
            dark = true;
        } else if (args[i] == QLatin1String("--preview") && i + 1 < args.size()) {
            // Clamped to the range 0 to 3: "--preview 7" gives 3, and a non-number gives 0, which
            // means no preview.
            previewTab = std::clamp(args[++i].toInt(), 0, 3);
        } else if (args[i] == QLatin1String("--type") && i + 1 < args.size()) {
            typed = args[++i];
        } else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
            shot = args[++i];
        } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            // "1200x800" gives 1200 by 800. Text that does not split into exactly two parts keeps
            // 1000 by 640, and non-numeric parts become 0.
            const QStringList wh = args[++i].split(u'x');
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else {
            files << args[i];
        }
    }
    if (dark) {
        DarkThemeActiveHook = [] { return true; };
        SetGeneralColorsDarkOrLight();
    }
    // Locals are destroyed in reverse order, so the window is destroyed before the shared parsers.
    TSharedParsers parsers;
    TDevWindow window;
    window.resize(size);
    // This runs after the window is constructed, so it overrides whatever the constructor
    // installed for these two hooks.
    if (!shot.isEmpty() || resave) {
        // No question may wait for an answer here: the safe answers apply.
        DocumentPromptHook = nullptr;
        SaveAsDialogHook = nullptr;
    }
    window.show();
    // Crash recovery, document memory and templates (not in the test modes,
    // which must leave the user's folders alone).
    std::unique_ptr<TRecoveryTimer> recovery;
    bool restored = false;
    // restored records whether crash recovery reopened documents; when it did, the default new
    // document further down is not created.
    if (shot.isEmpty() && !resave) {
        InitAppFolders();
        InstallDocumentRecovery();
        InstallUserTemplates();
        restored = OfferCrashRecovery();
        recovery = std::make_unique<TRecoveryTimer>();
        recovery->Start();
    }
    BeginOpenFilesBatch();
    bool any = false;
    for (const QString &f : files)
        any |= OpenFile(QFileInfo(f).absoluteFilePath(), false);
    EndOpenFilesBatch();
    // Exit code 2 only when files were named and none of them opened. With no files at all, this
    // check does not apply.
    if (!files.isEmpty() && !any) {
        std::fprintf(stderr, "usage: edittest [--dark] [--preview TAB] [--type TEXT] [--screenshot PNG [--size WxH]] [--resave] [FILE...]\n");
        return 2;
    }
    if (files.isEmpty() && !restored)
        window.NewDocument();
    if (resave) {
        // What Ctrl+S does, for the tests: save every document unchanged.
        bool ok = true;
        // Each document is saved under its own name. A single failure makes the exit code 1, but
        // the remaining documents are still saved.
        for (TChildForm *w : DocumentManager().Children())
            ok &= w->SaveFile(w->FName, 0, false);
        return ok ? 0 : 1;
    }
    // The preview is shown only for a tab above 0, and the load waits happen only in screenshot
    // mode.
    if (previewTab > 0)
        ShowPreviewForScreenshot(previewTab, typed, !shot.isEmpty());
    if (!shot.isEmpty()) {
        // One round of event processing handles pending layout and paints before grab renders the
        // window into a pixmap. save chooses the image format from the file suffix.
        app.processEvents();
        const bool ok = window.grab().save(shot);
        return ok ? 0 : 1;
    }
    const int rc = app.exec();
    // EndCrashRecovery runs only when recovery was started, which means never in the test modes.
    if (recovery)
        EndCrashRecovery();
    // Closed document windows go before the parsers they use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return rc;
}
