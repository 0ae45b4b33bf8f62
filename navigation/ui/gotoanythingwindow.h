// The go-to window: one query line over the current project's files, a line
// number of the active document and the projects, with an HTML result list.
#pragma once

#include "gotoanything.h"
#include "gotoanythingsymbols.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QThread;
class QTimer;
class TQuarnfold;
class TDataActions;

class TfmGotoAnything : public QWidget
{
    Q_OBJECT

public:
    explicit TfmGotoAnything(TQuarnfold &Main);
    ~TfmGotoAnything() override;

    QLineEdit *SearchBox() const { return edSearch; }
    QListWidget *ResultList() const { return lstResults; }
    QComboBox *TypeBox() const { return cbxType; }
    QLabel *ErrorLabel() const { return HTMLabel9; }
    QWidget *ErrorBox() const { return ErrorPanel; }
    bool Loading() const { return LoadingFlag; }
    const TGotoData &Query() const { return GotoData; }
    QString Selected() const { return SelectedFile; }
    // The rows' HTML, as shown.
    QStringList Rows() const;
    // Runs the pending refresh now (the debounce ends).
    void RefreshNow();
    void ExecuteGoto();
    // Starts listing the current project's files afresh and empties the query.
    void Reload();

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void StartFileListing();
    void FileListDone();
    void StopListing();
    void edSearchChange();
    void ChangesEndedTimerTimer();
    void cbxTypeChange(int Index);
    void FilterFilesRows();
    void FilterProjectsRows();
    void UpdateSelection();
    void FitHeight();
    void ShowErrorPanel();
    void ExecuteGotoLine(const QString &File, const QString &Text);
    void ExecuteGotoProject();
    void CreateProjectClicked();
    void MoveSelection(int Steps);
    void SetRows(const QStringList &Html);
    void SearchWords();
    void LoadSymbolsIfNeeded();
    void FilterSymbolsRows();
    void ExecuteGotoSymbol(int Index);
    void ExecuteGotoWord(int Index);

    TQuarnfold &FMain;
    QWidget *TopPanel = nullptr;
    QComboBox *cbxType = nullptr;
    QLineEdit *edSearch = nullptr;
    QListWidget *lstResults = nullptr;
    QWidget *ErrorPanel = nullptr;
    QLabel *HTMLabel9 = nullptr;
    QTimer *ChangesEndedTimer = nullptr;

    TGotoData GotoData;
    QStringList FileList, FileNameList, FileRelativeList, ProjectsList;
    TFileFilteringResults Results;
    QString SelectedFile;
    QString BasePath;
    QStringList FExcludeFilters;
    bool LoadingFlag = false;
    bool FShownOnce = false;
    bool FCounted = false;
    // Shared with the listing thread, which may outlive a stop request briefly.
    std::shared_ptr<std::atomic<bool>> StopFlag;
    std::shared_ptr<QStringList> FThreadList;
    QThread *FFileThread = nullptr;
    // Word hits: where they were found (a file, else the active document).
    QList<TWordHit> FWordHits;
    QString FWordFile;
    QPointer<QWidget> FWordDocument;
    int SelectedSymbolInd = -1;
    // Symbols: loaded for ProjectSymbolsFile (empty: the active document and the project).
    QList<TProjectSymbol> ProjectSymbols;
    QString ProjectSymbolsFile;
    bool FSymbolsLoaded = false;
    QPointer<QWidget> FSymbolDocument;
    TSymbolFilteringResults SymResults;
};

// Opens the go-to window (created on first use): mode 3 puts ":" into the query
// line, mode 4 "\", any other mode leaves it as it is.
void ShowGotoAnything(TQuarnfold &Window, int Mode);
// The open go-to window, or null.
TfmGotoAnything *GotoAnythingWindow();
// How many go-to windows are shown.
int GotoAnythingWindowsShown();
// Binds "Go To...", "Go To Line...", "Goto Project..." and the click on the
// caret-position pane.
void BindGotoAnythingCommands(TDataActions &Actions, TQuarnfold &Window);
void InstallGotoAnythingServices();
