#pragma once
// "Add Files to AI Chat": the files to send, in five categories of one
// check-box tree (added by hand, suggested, sent recently, open, the
// project's files listed by a worker thread in batches), with a fuzzy
// filter that sorts by relevance and draws the matched characters bold, and
// marks for large, too large and already sent files.
#include "aifilepicker.h"
#include "formplacement.h"
#include "projects.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QHash>

#include <atomic>
#include <memory>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeView;

class TAIFileModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    struct TNode
    {
        TFileNodeInfo Info;
        TFileCategory Category = fcAdditional;
        bool Checked = false;
        bool Loading = false; // the "Loading project files..." row
        long double Score = 0;
        QString Highlighted; // HTML of the name with the matches bold
    };

    explicit TAIFileModel(QObject *Parent = nullptr);
    QModelIndex index(int Row, int Column, const QModelIndex &Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override { return 2; }
    QVariant data(const QModelIndex &Index, int Role) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

    // Adds a node (nothing when the category lists the path); its id.
    int Add(TFileCategory Category, const TFileNodeInfo &Info, bool Checked);
    int AddLoadingNode(TFileCategory Category);
    void RemoveNode(int Id);
    bool Lists(TFileCategory Category, const QString &FullName) const;
    // The first node of a path (any category), -1 when none.
    int FirstNodeOf(const QString &FullName) const;
    // Checks a node and every other node of the same file.
    void SetChecked(int Id, bool Checked);
    void UncheckAll();
    TNode &Node(int Id) { return FNodes[size_t(Id)]; }
    const TNode &Node(int Id) const { return FNodes[size_t(Id)]; }
    // The checked files in tree order, each once.
    std::vector<int> CheckedFiles() const;
    // Filter and sort, then rows rebuilt.
    void SetFilter(const QString &Filter);
    void SetSort(TSortType Sort, bool Ascending);
    TSortType Sort() const { return FSort; }
    bool Ascending() const { return FAscending; }
    QString Filter() const { return FFilter; }
    // Rows of a category after filter and sort (node ids).
    const std::vector<int> &VisibleRows(TFileCategory Category) const { return FVisible[Category]; }
    bool CategoryVisible(TFileCategory Category) const;
    void Rebuild();
    void SetAlreadySent(const QStringList &Lower);
    bool Dark = false;

signals:
    void CheckedChanged();

private:
    std::vector<TNode> FNodes;
    std::vector<int> FMembers[5];
    std::vector<int> FVisible[5];
    QHash<QString, std::vector<int>> FByPath; // lower-cased full path -> nodes
    QString FFilter;
    TSortType FSort = stName;
    bool FAscending = true;
};

// Where the picker was when it last closed (the setting AIAddFilePlacement)
// and placing a picker there again.
void StoreAIAddFilePlacement(QWidget *Picker);
void ApplyAIAddFilePlacement(QWidget *Picker);

class TfmAIAddFile : public QDialog
{
    Q_OBJECT

public:
    explicit TfmAIAddFile(QWidget *Owner = nullptr);
    ~TfmAIAddFile() override;

    void PopulateList(const QString &FileListStr, TFileCategory Category, bool DefaultChecked);
    void SetAlreadySentFiles(const QString &FileList);
    void PopulateRecentlySentList();
    void LoadProjectFilesAsync(const QString &ProjectName, TFileCategory Category, bool DefaultChecked);
    void SetTooLargeThreshold(qint64 NewThreshold) { FTooLargeThreshold = NewThreshold; }
    void AddFilesByHand(const QStringList &Paths);
    QStringList GetSelectedFilesFullPath() const;
    int GetSelectedFilesCount() const { return int(GetSelectedFilesFullPath().size()); }
    QStringList GetSelectedFiles() const;
    QString GetSelectedFileNamesForHTMLDisplay() const;
    QString GetSelectedFilesContent() const;
    bool IsLoadingProject() const { return FIsLoadingProject; }
    // Project batches taken so far.
    int BatchesTaken = 0;
    QString ProjectName;
    QString ProjectFolder; // with trailing "/"

    QLineEdit *edFilter = nullptr;
    QToolButton *btnClearFilter = nullptr;
    QTreeView *VST = nullptr;
    QListWidget *lbAddedFiles = nullptr;
    QPushButton *btnAddFiles = nullptr;
    QPushButton *btnDeselectAll = nullptr;
    QCheckBox *cbRemember = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TAIFileModel *Model = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *E) override;
    void dragEnterEvent(QDragEnterEvent *E) override;
    void dragLeaveEvent(QDragLeaveEvent *E) override;
    void dropEvent(QDropEvent *E) override;
    void resizeEvent(QResizeEvent *E) override;
    void done(int Result) override;

private:
    void ApplyFilter();
    void RebuildAddedList();
    void TakeBatch(const TFileNodeBatch &Batch, bool Last);
    void StopLister();
    bool DefaultCheck(const TFileNodeInfo &Info, bool DefaultChecked) const;
    TProjectFolder FProjectData;
    bool FFormClosed = false;
    qint64 FSizeThreshold = DefaultSizeThreshold;
    qint64 FTooLargeThreshold = DefaultTooLargeThreshold;
    QStringList FAlreadySentFiles; // lower-cased
    bool FIsLoadingProject = false;
    int FLoadingNode = -1;
    TFileCategory FProjectCategory = fcProject;
    bool FProjectDefaultChecked = false;
    int FTotalFilesCount = 0;
    int FProcessedFilesCount = 0;
    QStringList FAddedFilesFullPath;
    std::thread FProjectLoadingThread;
    std::shared_ptr<std::atomic<bool>> FStopFlag;
    QWidget *FDropOverlay = nullptr;
};
