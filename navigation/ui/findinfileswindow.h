#pragma once
// The one "Find in Files" window (TfmFindInFiles): searches a folder or the
// current project on worker threads into the Messages panel, replaces in all
// matching files at once, and runs the project's to-do scan. The docked bar
// (TfmFindInFilesFlat) copies its controls into this window and presses its
// buttons.
#include "findinfiles.h"
#include "findwindow.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QAction;
class QMenu;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;
class TPopupLookupPanel;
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
    // The history drop-downs of the find and the replace box (the docked bar
    // rolls them down under its own boxes).
    TPopupLookupPanel *popFind = nullptr, *popReplace = nullptr;
    // Rolls Panel down under Box: the whole history (Filter null) or the
    // entries beginning with *Filter; the choice goes into Box (and, with
    // docked search, into the bar's box of the same kind).
    void RollDownHistory(TPopupLookupPanel *Panel, QLineEdit *Box, const QString *Filter);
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
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ApplyHistoryChoice(TPopupLookupPanel *Panel, bool Selected);
    QPointer<QLineEdit> FHistoryBox;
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

// The online help page of the find-in-files window and bar.
QString FindInFilesHelpUrl();

// The close images of the docked search bars, Size pixels square: 27 a
// grey cross for light styles, 28 a white cross on red (the mouse over it),
// 29 a light cross for dark styles.
QPixmap SearchBarCloseImage(int Index, int Size);

// The docked find-in-files bar in the main window's search panel.
class TfmFindInFilesFlat : public QWidget
{
    Q_OBJECT

public:
    TfmFindInFilesFlat(TfmFindInFiles &Window, QWidget *Parent);

    QLineEdit *edFind = nullptr, *edReplace = nullptr;
    QPlainTextEdit *edFind2 = nullptr, *edReplace2 = nullptr;
    QComboBox *edDirectory = nullptr, *edFilter = nullptr;
    QToolButton *btnBrowse = nullptr, *btnUndock = nullptr, *btnHelp = nullptr, *imgClose = nullptr;
    QCheckBox *cbMatchCase = nullptr, *cbWholeWord = nullptr, *cbRegEx = nullptr, *cbPresCase = nullptr,
              *rbProject = nullptr, *cbSubfolders = nullptr, *cbAdvResults = nullptr;
    QPushButton *btnFind = nullptr, *btnReplace = nullptr, *btnReplaceAll = nullptr, *btnCancel = nullptr;
    QToolButton *btnRegexpr = nullptr;
    QMenu *PopupMenu = nullptr;
    // The close image shown: 28 while the mouse is over it, else 27 with a
    // light interface style and 29 with a dark one.
    int CloseImageIndex = 27;
    void UpdateCloseImage(bool Hover);
    QAction *miSaveSearch = nullptr, *miEditSavedSearches = nullptr;
    // The side toolbar: "Find", "Replace", "Replace in Files" (checked).
    QToolBar *SideBar = nullptr;
    QAction *tbFind = nullptr, *tbReplace = nullptr, *tbReplaceInFiles = nullptr;
    QProgressBar *CircularProgress = nullptr;
    // Holds every control; never smaller than 730 x 90 px (the bar scrolls).
    QWidget *MainContainerPanel = nullptr;
    QScrollArea *Scroller = nullptr;
    TSearchDialogLayout FLayout = TSearchDialogLayout::sdlSingleReplace;
    bool DoNotInitializeSearchField = false;
    // The search panel's height added for a horizontal scroll bar; 0 when none.
    int FScrollbarsAddedHeight = 0;

    void ControlsFromFindInFilesDialog();
    void ControlsToFindInFilesDialog();
    void InitializeFields();
    void ApplyLayout(TSearchDialogLayout Layout);
    void ApplyFindInProject(bool MustSetFilter);
    void ReEnable();
    QString VisibleFindText() const;
    QString VisibleReplaceText() const;
    bool MultiLine() const;
    // The search panel's height for the single-line layouts: the controls'
    // own height (the current height in the multi-line layouts).
    int IdealHeight() const;
    // The dock-height rule, run once after each resize: a horizontal scroll
    // bar adds its height to the panel once; without one the panel returns
    // to the ideal height.
    void AdjustDockHeight();
    // The saved-search menu rebuilt.
    void LoadPopupValues();
    // Gives the search panel the bar's height (the bar's own height plus
    // the panel's title).
    void SetDockHeight(int BarHeight);
    std::function<void()> ClosePanel, Undock;
    // Runs the document's find (false) or replace (true) command, and the
    // replace-in-files command; set by the program.
    std::function<void(bool Replace)> RunFindCommand;
    std::function<void()> RunReplaceInFilesCommand;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Run(QPushButton *WindowButton);
    void SetBusy(bool Busy);
    void ArrangeMemos();
    void SideCommand(bool Replace);
    int Scaled(int Pixels) const;
    // The panel (the dock widget) whose height is set, when the bar sits in one.
    QDockWidget *Dock() const;
    TfmFindInFiles &FWindow;
    QTimer *TimerAdjustSize = nullptr;
    bool FApplying = false;
};

// The panel, the window, the commands (Find in Files, Replace in Files,
// Project ToDo, Messages) and the hooks that list into the panel.
class TDataActions;
class TQuarnfold;
void BindFindInFilesCommands(TDataActions &Actions, TQuarnfold &Window);
