#pragma once
// The project dialogs: "Project Properties" (TfmProjectEditor) for a new or
// an existing project, "Add Excluded Files or Folders"
// (TfmProjectAddExclude), and "Projects" (TfmProjects), the list of every
// project with New, Edit and Delete. They read and write through the
// projects store (projects.h).
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeView;
class TFolderTreeModel;

class TfmProjectEditor : public QDialog
{
    Q_OBJECT

public:
    explicit TfmProjectEditor(QWidget *Owner);

    // Fills the dialog from the project Name (edit) or as a new project
    // rooted at Root; then shown with exec().
    void LoadProject(const QString &Name);
    void SetNewProjectProperties(const QString &Root);
    QString ProjectName() const;

    // The list texts as stored: entries joined with "|" (the exclude list's
    // value ends with "|" when not empty).
    QString ExcludeText() const;
    QString LibraryText() const;
    // Adds the entries of the add-exclude dialog: each selected folder
    // (absolute) relative to the root, "\" and Types; with InAll Types alone.
    void AddExcludes(const QStringList &Folders, const QString &Types, bool InAll);
    // Adds chosen files inside the root as paths relative to it; the others
    // are reported. Returns how many were refused.
    int AddExcludeFiles(const QStringList &Files);

    QLineEdit *edName, *edRoot, *edFtpFolder;
    QComboBox *edFileTypes;
    QListWidget *lbExcludes, *lbLibraryPaths;
    QPlainTextEdit *edAIProjectContext;
    QTabWidget *PageControl;
    QPushButton *btnOK, *btnCancel;
    // The library page (hidden whenever the dialog shows).
    QWidget *tsLibrary;
    QPushButton *btnAdd, *btnRemoveLib, *btnRefresh;
    QString PrevName;
    bool UntouchedLibraryPaths = false;
    bool FlagNeedRefreshLibs = false;

    void accept() override;
    // Empties and rebuilds the code index of the project Name from the
    // dialog's file types, library folders, root and exclude entries
    // (nothing for an empty name); clears FlagNeedRefreshLibs unless the
    // project is new.
    void RefreshLibraryData(const QString &Name);

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void RootChanged();
    bool CheckRootFolder();
};

class TfmProjectAddExclude : public QDialog
{
    Q_OBJECT

public:
    TfmProjectAddExclude(const QString &Root, QWidget *Owner);
    QStringList SelectedFolders() const;
    QTreeView *VET;
    TFolderTreeModel *Model;
    QRadioButton *rbAll, *rbThis;
    QComboBox *edFileTypes;
    void accept() override;
};

class TfmProjects : public QDialog
{
    Q_OBJECT

public:
    explicit TfmProjects(QWidget *Owner);
    QListWidget *lvProjects;
    QPushButton *btnNew, *btnEdit, *btnDelete, *btnOK;
    void NewProject();
    void EditProject();
    // Asks first; true when the project was deleted.
    bool DeleteProject();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void UpdateButtons();
};

// The properties dialog for a new project (root: the active document's
// folder); on OK the project is written and its name returned.
bool CreateProjectWithDialog(QString &Name);
// The properties dialog for the project Name; on OK the project is written
// (renamed, with its index, when the name changed) and Name is the new name.
bool EditProjectWithDialog(QString &Name);
// The folder of the active document's file; empty without a document or
// for one not saved yet.
QString ActiveDocumentFolder();
// The owner of the dialogs (the main window). Default: none.
void SetProjectDialogOwner(QWidget *Owner);
