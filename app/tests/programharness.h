#pragma once
// End-to-end tests of the real program. The harness starts the program in
// the test's process through the same start-up as app/main.cpp (TProgram:
// InstallProgramServices, the data modules, the main window and its first
// show), off-screen, as a fresh user of its own (TFreshUser). A test then
// opens files, runs commands by their action names, types keys, reads the
// active document and grabs the window, as a user would.
//
// Fakes belong only to what lies outside the process (a remote server, the
// clock, a prompt that the test answers); the program's own subsystems are
// the real ones.
//
// Positions: Caret() is the editor's (column, line), both 0-based, as the
// editor keeps them.
#include "program.h"

#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class TChildForm;
class TEasyEditWidget;
class TQuarnfold;

class TProgramHarness
{
public:
    // Starts the program with Params (as on its command line: files,
    // switches) and waits for the end of its first show.
    explicit TProgramHarness(const QStringList &Params = {});
    ~TProgramHarness();

    // False when the program did not start or its first show did not end.
    bool Started() const { return FStarted; }
    TQuarnfold &Window() const;
    TProgram &Program() const { return *FProgram; }
    // The fresh user's home, and a file below it.
    QString Home() const { return FUser.Home(); }
    QString Path(const QString &Name) const { return FUser.FilePath(Name); }
    // Writes Bytes to Name below the home (folders made); returns its path.
    QString WriteFile(const QString &Name, const QByteArray &Bytes) const;

    // Closes the program as the user would (false when a document kept it
    // open) and starts it again as the same user with Params.
    bool Restart(const QStringList &Params = {});
    // Closes the program; false when a document kept it open.
    bool Close();
    // Ends the run the way a crash would: the recovery copies of the last
    // recovery tick (run now) are left behind, nothing else of a proper end
    // reaches them; the program is gone afterwards (Restart starts it).
    bool Crash();
    // Answers every message box the program asks from now on with Button
    // (QMessageBox::NoButton stops answering); a dialog of its own (the save
    // question) by its button of the same text. Prompts counts them.
    void AnswerPrompts(int Button);
    int Prompts() const { return FPrompts; }
    // The texts of the message boxes answered so far, oldest first.
    QStringList PromptTexts() const { return FPromptTexts; }
    // Calls Answer with the next modal dialog once it shows (a command run
    // afterwards opens it); Answer ends the dialog.
    static void AnswerNextDialog(const std::function<void(class QWidget *Dialog)> &Answer);
    // Answers the next file or folder picker (the program's own, not the
    // desktop's) by choosing Paths: one folder, or files of one folder;
    // none cancels it.
    static void AnswerNextFileDialog(const QStringList &Paths);

    // Opens a file as the open dialog would; returns its document window
    // once it is the active one, nullptr when it did not open.
    TChildForm *Open(const QString &FileName);
    // The active document window, its editor widget, text, caret and
    // modified mark.
    TChildForm *Active() const;
    TEasyEditWidget *Editor() const;
    QString Text() const;
    QPoint Caret() const;
    bool Modified() const;
    // Puts the caret at (Column, Line), 0-based.
    void SetCaret(int Column, int Line);

    // The main window's action by name (nullptr when there is none).
    QAction *Action(const QString &Name) const;
    // Runs the action as the menu would: false when it does not exist or is
    // disabled.
    bool Run(const QString &Name);
    // Types Text into the focused editor, one key per character.
    void Type(const QString &Text);
    // Sends one key (with modifiers) to the focused widget, else the
    // active editor.
    void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
    void Keys(const QKeySequence &Sequence);
    // Sends a key, or types Text, the way the window system does: to the
    // active window, where the shortcut override goes first and the focused
    // widget (or an open popup) gets the key, as under a real display.
    void SystemKey(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
    void SystemType(const QString &Text);

    // Lets the program work until Condition holds (true) or TimeoutMs passes
    // (false).
    bool WaitFor(const std::function<bool()> &Condition, int TimeoutMs = 5000);
    // The same with the event loop running as in the program, with no
    // pause between its turns (WaitFor sleeps a little between them, which
    // hides work that a busy loop keeps asking for).
    bool RunUntil(const std::function<bool()> &Condition, int TimeoutMs = 5000);
    // Lets the program work for Ms milliseconds.
    void Wait(int Ms);
    // The main window as painted now.
    QImage Grab() const;
    // The main window as the screen shows it: with the visible hints and
    // pop-ups (windows of their own) drawn where they lie over it.
    QImage GrabScreen() const;

    // The preview of the active document window: shows tab Tab (1 preview,
    // 2 and 3 split) and waits until the page has loaded (false when it did
    // not within TimeoutMs).
    bool ShowPreview(int Tab, int TimeoutMs = 20000);
    // Runs Script in the active window's preview page and waits for its
    // value (an invalid QVariant when there is no page or no answer came).
    QVariant PreviewScript(const QString &Script, int TimeoutMs = 5000);
    // The address the active window's preview shows (empty without one).
    QUrl PreviewUrl() const;
    // The preview's page widget as painted now (null image without one).
    QImage GrabPreview() const;

private:
    bool StartProgram(const QStringList &Params);

    TFreshUser FUser;
    std::unique_ptr<TProgram> FProgram;
    bool FStarted = false;
    std::unique_ptr<class QTimer> FAnswerTimer;
    int FAnswer = 0;
    int FPrompts = 0;
    QStringList FPromptTexts;
};

// Steps run one after another from a 20 ms timer, also while a modal window
// runs its own loop (the test drives it from inside); a step answers true
// when it is done. A step not done within StepMs sets Failed, ends the
// remaining steps and rejects the active modal window.
class TModalSteps
{
public:
    explicit TModalSteps(QList<std::function<bool()>> Steps, int StepMs = 30000);
    ~TModalSteps();
    bool Failed = false;
    int Done = 0;
    bool Finished() const { return Done >= FSteps.size(); }

private:
    void Tick();
    QList<std::function<bool()>> FSteps;
    int FStepMs;
    std::unique_ptr<class QTimer> FTimer;
    qint64 FStepStart = 0;
    bool FBusy = false;
};

