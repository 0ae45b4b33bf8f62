/*
 * Connects the find-in-files window, the find window's find-all reports and the tool message lists
 * to the output panel, the search dock and the main window's actions. BindFindInFilesCommands has
 * to run first: it stores the main window and action module in file-level globals that the other
 * helpers read, creates the find-in-files window, and installs its callbacks, hooks and action
 * bindings. The output panel is created on demand inside the output dock, and MakePanel gives it
 * callbacks into the find windows and message boxes. A running search is cancelled and joined when
 * the main window gets a close event, when the application quits and when the project changes.
 */
#include "findinfileswindow.h"

#include "findcommands.h"
#include "outputpanel.h"
#include "projects.h"
#include "replacepromptform.h"

#include "cmd_codetools.h"
#include "constants.h"
#include "dataactions.h"
#include "mainform.h"
#include "statushelpers.h"
#include "uiservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

// QPointer goes null if the main window is destroyed, so every helper that checks MainWindow stops
// working rather than using a dangling pointer.
QPointer<TQuarnfold> MainWindow;
// Null until BindFindInFilesCommands runs; each use checks it first.
TDataActions *Module = nullptr;

// Both docks read as null until a window has been bound.
QDockWidget *OutputDock() { return MainWindow ? MainWindow->DockByName(QStringLiteral("dockPanelOutput")) : nullptr; }
QDockWidget *SearchDock() { return MainWindow ? MainWindow->DockByName(QStringLiteral("dockPanelSearch")) : nullptr; }

void FocusEditor()
{
    if (MainWindow)
        MainWindow->SetEditorFocus();
}

// Opens a file node of summary results: the find window takes the last search
// in files and finds the next match (or, for replace results, opens in
// replace mode).
void OpenSummary(const TOutputSearchOptions &O, bool Replace)
{
    // Does nothing when there is no find window.
    TfmFind *f = TfmFind::Instance();
    if (!f)
        return;
    f->SetFindText(O.Search);
    f->cbWholeWord->setChecked(O.WholeWord);
    f->cbMatchCase->setChecked(O.MatchCase);
    f->cbPresCase->setChecked(O.PresCase);
    f->cbRegExpr->setChecked(O.RegExpr);
    // The last find-in-files options are copied into the find window before searching, so the
    // search runs forward from the cursor with those settings.
    f->rbBackward->setChecked(false);
    f->rbFromCursor->setChecked(true);
    FindNextCommand(false);
    if (Replace && Module) {
        // The replacement goes into both the single-line and the multi-line edit, so whichever
        // layout is showing has it before ActReplace runs.
        f->edReplace->setText(O.Replace);
        f->edReplace2->setPlainText(O.Replace);
        if (TAction *a = Module->FindAction(QStringLiteral("ActReplace")))
            a->Execute();
    }
}

// Puts a new panel in the output dock as its widget and gives it its callbacks; returns null when
// there is no output dock.
TpnOutput *MakePanel()
{
    QDockWidget *dock = OutputDock();
    if (!dock)
        return nullptr;
    auto *p = new TpnOutput(dock);
    dock->setWidget(p);
    p->FocusEditor = FocusEditor;
    // With no find-in-files window this returns default-constructed options.
    p->LastSearch = [] {
        TOutputSearchOptions o;
        if (TfmFindInFiles *w = TfmFindInFiles::Instance()) {
            o.Search = w->LastSearch;
            o.Replace = w->LastReplace;
            o.MatchCase = w->LastMatchCase;
            o.WholeWord = w->LastWholeWord;
            o.PresCase = w->LastPresCase;
            o.RegExpr = w->LastRegExpr;
        }
        return o;
    };
    p->OpenSummary = OpenSummary;
    p->Message = [](const QString &Text) { ShowMessagePrompt(QMessageBox::NoIcon, QApplication::applicationName(), Text); };
    p->Status = [](const QString &Text, int Kind) { SetStatusText(Text, quint8(Kind)); };
    // Opens a modal prompt placed at the given point and returns its exec() result code.
    p->AskReplace = [](QPoint At) {
        TfmReplace prompt(MainWindow);
        prompt.CalcPos(At.x(), At.y());
        return prompt.exec();
    };
    // True only when the user answers Yes.
    p->ConfirmOpenAll = [](int Count) {
        return QMessageBox::question(MainWindow, QStringLiteral("Find in Files"),
                                     QStringLiteral("You are about to open %1 documents at once. This may take a "
                                                    "while. Are you sure you want to continue?")
                                         .arg(Count),
                                     QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    return p;
}

// Lint, CSS Check and Tidy lines in the plain list; a double-click goes to the
// line and column a line names.
void ListToolMessages(const QString &Title, const QStringList &Messages, const QList<int> &Images)
{
    ShowOutputPanel();
    TpnOutput *p = OutputPanel();
    if (!p)
        return;
    p->Initialize();
    if (Messages.isEmpty()) {
        p->AddLine(Title + QStringLiteral(": No problems were found."), 0);
        return;
    }
    // ValidationSource is 0 for HTML Tidy and 1 for every other tool.
    const bool tidy = Title == QStringLiteral("HTML Tidy");
    p->ValidationSource = tidy ? 0 : 1;
    static const QRegularExpression lineColumn(QStringLiteral("\\bline (\\d+),? column (\\d+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pair(QStringLiteral("\\s(\\d+):(\\d+)\\s"));
    for (qsizetype i = 0; i < Messages.size(); ++i) {
        const QString &m = Messages[i];
        // The tool's own kind of the line; else one read from its text.
        const int image = i < Images.size() ? Images[i]
                          : m.contains(QStringLiteral("Error"), Qt::CaseInsensitive)     ? 2
                          : m.contains(QStringLiteral("Warning"), Qt::CaseInsensitive) ? 1
                                                                                       : 0;
        QString data;
        QRegularExpressionMatch at = lineColumn.match(m);
        if (!at.hasMatch())
            at = pair.match(m);
        if (at.hasMatch())
            data = at.captured(1) + QLatin1Char(';') + at.captured(2);
        p->AddLine(m, image, {}, data);
    }
}

// Hooks the find window's find-all reports to the output panel: start clears the panel for find
// results, each batch adds a tree of matches and done resets the status.
void InstallFindAllHooks()
{
    TfmFind *f = TfmFind::Instance();
    if (!f)
        return;
    f->Engine.Reports.FindAllStart = [] {
        ShowOutputPanel();
        if (TpnOutput *p = OutputPanel())
            p->Initialize2(TOutputPaneItems::opiFindResults, 1);
    };
    f->Engine.Reports.FindAllResults = [](const QString &Caption, const QString &Text, const TIntegerArray &Matches) {
        TpnOutput *p = OutputPanel();
        if (!p)
            return;
        QList<std::pair<qsizetype, qsizetype>> raw;
        // Matches come in groups of four, and only the first two of each are used, with the first
        // lowered by one. For example {5, 3, a, b} becomes (4, 3). A trailing group of fewer than
        // four is ignored.
        for (qsizetype i = 0; i + 3 < Matches.size(); i += 4)
            raw.append({Matches[i] - 1, Matches[i + 1]});
        const QList<TFifMatch> found = MatchesInCrlfForm(Text, raw, true);
        p->vstAddLoadTree_UpdateStatus(0, int(found.size()), 1);
        p->vstAddLoadTree_FindResults(Caption, found, int(found.size()), true, false, 4);
    };
    f->Engine.Reports.FindAllDone = [] {
        if (TpnOutput *p = OutputPanel())
            p->vstAddLoadTree_UpdateStatus(0, 0, 0);
    };
}

// Stops a running search before the window closes, the project changes or
// the program ends.
class TRunGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Only close events trigger the cancel. The event is always passed on to the base filter,
        // so the close itself still goes ahead.
        if (Event->type() == QEvent::Close)
            if (TfmFindInFiles *w = TfmFindInFiles::Instance())
                w->CancelAndJoin();
        return QObject::eventFilter(Watched, Event);
    }
};

// When the search is docked, the find-in-files window is shown as a flat bar inside the search
// dock. Otherwise it opens in its own window mode.
void OpenFindInFiles(bool Replace)
{
    TfmFindInFiles *w = TfmFindInFiles::Instance();
    if (!w)
        return;
    if (FindDocked && MainWindow && SearchDock()) {
        QDockWidget *dock = SearchDock();
        // The bar is built once and then reused; its callbacks capture this dock.
        if (!w->Bar) {
            w->Bar = new TfmFindInFilesFlat(*w, dock);
            w->Bar->ClosePanel = [dock] {
                dock->close();
                FocusEditor();
            };
            w->Bar->RunFindCommand = [](bool Replace) {
                if (Module)
                    if (TAction *a = Module->FindAction(Replace ? QStringLiteral("ActReplace") : QStringLiteral("ActFind")))
                        a->Execute();
            };
            w->Bar->RunReplaceInFilesCommand = [] {
                if (Module)
                    if (TAction *a = Module->FindAction(QStringLiteral("ActReplaceInFiles")))
                        a->Execute();
            };
        }
        w->Replace = Replace;
        // Either multi layout maps to multi-replace and every other layout to single-replace.
        w->Bar->ApplyLayout(w->CurrentLayout == TSearchDialogLayout::sdlMultiFind
                                    || w->CurrentLayout == TSearchDialogLayout::sdlMultiReplace
                                ? TSearchDialogLayout::sdlMultiReplace
                                : TSearchDialogLayout::sdlSingleReplace);
        // The window's values are initialised before the bar copies them, so the bar shows the
        // current values.
        w->InitiateControlValues();
        w->Bar->ControlsFromFindInFilesDialog();
        dock->setWidget(w->Bar);
        dock->show();
        dock->raise();
        w->Bar->show();
        // The panel opens at the bar's height (a taller panel, left by
        // another bar, would turn a single-line bar multi-line).
        if (!w->Bar->MultiLine())
            w->Bar->SetDockHeight(w->Bar->IdealHeight());
        w->Bar->InitializeFields();
        return;
    }
    w->ShowMode(Replace);
}

} // namespace

// Returns the existing panel if there is one. It creates a panel only when Create is set, and that
// can still fail without an output dock.
TpnOutput *OutputPanel(bool Create)
{
    if (TpnOutput *p = TpnOutput::Instance())
        return p;
    return Create ? MakePanel() : nullptr;
}

void ShowOutputPanel()
{
    OutputPanel(true);
    QDockWidget *dock = OutputDock();
    if (!dock)
        return;
    // Checks the output-window action so it matches the dock being shown.
    if (Module)
        if (TAction *a = Module->FindAction(QStringLiteral("ActWinOutput")))
            a->SetChecked(true);
    dock->show();
    dock->raise();
}

void BindFindInFilesCommands(TDataActions &Actions, TQuarnfold &Window)
{
    MainWindow = &Window;
    Module = &Actions;
    if (QDockWidget *dock = OutputDock())
        QObject::connect(dock, &QDockWidget::visibilityChanged, dock, [](bool Visible) {
            if (Visible)
                OutputPanel(true);
        });
    // Parented to the main window; the lambdas below reach it through this pointer or through
    // Instance().
    auto *w = new TfmFindInFiles(&Window);
    w->Output = [] {
        ShowOutputPanel();
        return OutputPanel();
    };
    w->FocusEditor = FocusEditor;
    w->AskYesNo = [w](const QString &Caption, const QString &Text) {
        // Defaults to No and returns true only for Yes.
        return QMessageBox::warning(w, Caption, Text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };
    w->EnableCommands = [](bool On) {
        if (!Module)
            return;
        for (const char *name : {"ActFindInFiles", "ActReplaceInFiles"})
            if (TAction *a = Module->FindAction(QString::fromLatin1(name)))
                a->SetEnabled(On);
    };
    // The guard is parented to the find-in-files window, so it is deleted with it.
    Window.installEventFilter(new TRunGuard(w));
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, [w] {
        // The run is stopped before the histories are saved.
        w->CancelAndJoin();
        w->SaveHistories();
    });
    // Switching the project stops a run first and refreshes the scope.
    std::function<void(bool)> before = ProjectBecameCurrentHook;
    // The previous hook is kept and called after this one, so each binding chains onto earlier
    // hooks rather than replacing them.
    ProjectBecameCurrentHook = [before](bool Loaded) {
        if (TfmFindInFiles *f = TfmFindInFiles::Instance()) {
            f->CancelAndJoin();
            if (f->rbProject->isChecked())
                f->ApplyFindInProject(true);
        }
        if (before)
            before(Loaded);
    };

    Actions.Bind(QStringLiteral("ActFindInFiles"), [](TAction &) { OpenFindInFiles(false); });
    Actions.Bind(QStringLiteral("ActReplaceInFiles"), [](TAction &) { OpenFindInFiles(true); });
    Actions.Bind(QStringLiteral("ActProjectToDo"), [](TAction &) {
        TfmFindInFiles *f = TfmFindInFiles::Instance();
        TProjectFolder p;
        if (!f)
            return;
        // An empty selection and a project folder that fails to load both get the same message.
        if (SelectedProject.isEmpty() || !LoadProjectFolder(SelectedProject, p)) {
            TfmFind::Inform(MainWindow, QApplication::applicationName(),
                            QStringLiteral("There is no project selected. Please select a valid project from the "
                                           "Project menu."));
            return;
        }
        f->ToDoSearch(p);
    });
    // Lint, CSS Check and Tidy results are routed to ListToolMessages from here on.
    ShowToolMessagesHook = ListToolMessages;
    InstallFindAllHooks();
}
