#pragma once
// The one "Find in Files" window (TfmFindInFiles): searches a folder or the
// current project on worker threads into the Messages panel, replaces in all
// matching files at once, and runs the project's to-do scan. The docked bar
// (TfmFindInFilesFlat) copies its controls into this window and presses its
// buttons.
#include "findinfiles.h"
#include "findwindow.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class TpnOutput;
class TfmFindInFilesFlat;
struct TProjectFolder;

class TfmFindInFiles : public QWidget
{
    Q_OBJECT

public:
    explicit TfmFindInFiles(QWidget *MainWindow);
    ~TfmFindInFiles() override;
    static TfmFindInFiles *Instance();

    QLineEdit *edFind = nullptr, *edReplace = nullptr;
    QPlainTextEdit *edFind2 = nullptr, *edReplace2 = nullptr;
    QLabel *lblReplace = nullptr;
    QRadioButton *rbFolder = nullptr, *rbProject = nullptr;
    QComboBox *edDirectory = nullptr, *edFilter = nullptr;
    QToolButton *btnBrowse = nullptr, *btnRegexpr = nullptr;
    QCheckBox *cbSubfolders = nullptr, *cbMatchCase = nullptr, *cbWholeWord = nullptr, *cbRegExpr = nullptr,
              *cbPresCase = nullptr, *cbAdvResults = nullptr, *cbClose = nullptr;
    QWidget *pnlOptions = nullptr;
    QPushButton *btnFind = nullptr, *btnReplace = nullptr, *btnReplaceAll = nullptr, *btnMulti = nullptr,
                *btnClose = nullptr, *btnHelp = nullptr;
    QProgressBar *CircularProgress = nullptr;
    TfmFindInFilesFlat *Bar = nullptr;

    QStringList FindHistory, ReplaceHistory;
    QString TodoPattern;
    QString LastSearch, LastReplace;
    bool LastMatchCase = false, LastWholeWord = false, LastPresCase = false, LastRegExpr = false;
    bool Replace = false;
    bool FlagLockDropDown = false;
    bool DoNotInitializeSearchField = false;
    bool LastSearchedFolder = true;
    TSearchDialogLayout CurrentLayout = TSearchDialogLayout::sdlSingleFind;

    // The run buttons' handler: btnReplaceAll, btnReplace, anything else Find.
    void btnFindClick(QObject *Sender);
    void ExecuteSearch(TSearchType SearchType);
    void ToDoSearch(const TProjectFolder &Project);
    void ApplyFindInProject(bool MustSetFilter);
    void InitiateControlValues();
    void AlignControls(TSearchDialogLayout Layout);
    void ReEnable();
    // Shows the window in find (false) or replace mode (true).
    void ShowMode(bool ReplaceMode);
    QString VisibleFindText() const;
    QString VisibleReplaceText() const;
    bool Running() const;
    // Stops a run and waits for its workers (closing, switching project, exit).
    void CancelAndJoin();
    // The histories written back (at exit).
    void SaveHistories();

    // Where the program puts the results, the editor's focus, the window
    // that owns messages; a modal Yes/No question (Replace All).
    std::function<TpnOutput *()> Output;
    std::function<void()> FocusEditor;
    std::function<bool(const QString &Caption, const QString &Text)> AskYesNo;
    // Enables or disables the find-in-files commands (during the to-do scan).
    std::function<void(bool Enabled)> EnableCommands;

signals:
    void RunFinished();

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void SetBusy(bool Busy);
    void StartRun(const TFifOptions &Options, TSearchType SearchType);
    void Pump();
    void FinishRun();
    void Deliver(const TFifFileResult &Result);
    QString ProgramTodoPattern();

    std::unique_ptr<TFindInFilesRun> FRun;
    QTimer *FPump = nullptr;
    TSearchType FRunType = TSearchType::stFind;
    bool FTodo = false;
    int FReplaced = 0;
    int FBinary = 0;
    QStringList FSkipped;
};

// The docked find-in-files bar in the main window's search panel.
class TfmFindInFilesFlat : public QWidget
{
    Q_OBJECT

public:
    TfmFindInFilesFlat(TfmFindInFiles &Window, QWidget *Parent);

    QLineEdit *edFind = nullptr, *edReplace = nullptr;
    QPlainTextEdit *edFind2 = nullptr, *edReplace2 = nullptr;
    QComboBox *edDirectory = nullptr, *edFilter = nullptr;
    QToolButton *btnBrowse = nullptr, *btnUndock = nullptr, *imgClose = nullptr;
    QCheckBox *cbMatchCase = nullptr, *cbWholeWord = nullptr, *cbRegEx = nullptr, *cbPresCase = nullptr,
              *rbProject = nullptr, *cbSubfolders = nullptr, *cbAdvResults = nullptr;
    QPushButton *btnFind = nullptr, *btnReplace = nullptr, *btnReplaceAll = nullptr, *btnCancel = nullptr;
    QProgressBar *CircularProgress = nullptr;
    TSearchDialogLayout FLayout = TSearchDialogLayout::sdlSingleReplace;
    bool DoNotInitializeSearchField = false;

    void ControlsFromFindInFilesDialog();
    void ControlsToFindInFilesDialog();
    void InitializeFields();
    void ApplyLayout(TSearchDialogLayout Layout);
    void ApplyFindInProject(bool MustSetFilter);
    void ReEnable();
    QString VisibleFindText() const;
    std::function<void()> ClosePanel, Undock;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void Run(QPushButton *WindowButton);
    void SetBusy(bool Busy);
    TfmFindInFiles &FWindow;
};

// The panel, the window, the commands (Find in Files, Replace in Files,
// Project ToDo, Messages) and the hooks that list into the panel.
class TDataActions;
class TQuarnfold;
void BindFindInFilesCommands(TDataActions &Actions, TQuarnfold &Window);
