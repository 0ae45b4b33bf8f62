#pragma once
// The dialogs that prepare uploads: the publish dialog (a project's files,
// or chosen local folders and files, with their change and upload dates;
// the user marks the files to upload), the linked-files dialog of a
// document's publish, and the file panel's settings.
#include "projects.h"
#include "publishlist.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeView;
class QTreeWidget;

class TfmPublishProject : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPublishProject(QWidget *Owner = nullptr);
    ~TfmPublishProject() override;

    QLabel *lbPicture, *lbText;
    QComboBox *cbxFilter;
    QTreeView *VST;
    TPublishListModel *Model;
    QCheckBox *cbAutoSelect, *cbRemember;
    QPushButton *btnMarkAll, *btnUnmarkAll, *btnMarkSelected, *btnHelp, *btnPublish, *btnCancel;
    QAction *cmdMarkAll, *cmdUnmarkAll, *cmdMarkSelected, *cmdCompareWithRemote, *cmdMarkAsPublished;
    QMenu *PopupMenu;

    // What the list shows (set before LoadList).
    QString ProjectName;
    QString ProjectFolder;
    QStringList PublishProjectFoldersAndFiles;
    QString ProjectFilter;
    QStringList ProjectExcludeFilters;

    // Lists the files again (the filter, the remembered selection, the
    // automatic selection).
    void LoadList();
    // The ticked entries in list order.
    void TickedFiles(QStringList &Files, QStringList &BaseDirs) const;
    // The selected rows, in list order.
    QList<int> SelectedRows() const;

    void MarkAll();
    void UnmarkAll();
    void MarkSelected();
    void MarkSelectedAsPublished();
    void CompareSelectedWithRemote();

protected:
    void accept() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void FitFirstColumn();
};

// The dialog that exists, if any: one at a time.
extern TfmPublishProject *fmPublishProject;

// The publish dialog of a project: false at once while another publish
// dialog exists or when it is cancelled; on "Publish" the ticked entries'
// relative names and base folders, in list order.
bool ShowPublishProjectDialog(QWidget *Owner, QStringList &Files, QStringList &BaseDirs, const TProjectFolder &Project,
                              const QString &ProjectName);
// The publish dialog of chosen local folders and files, published under
// SubPath (relative to the project's remote folder, with "/"); ProjectName
// may be empty. MarkAll ticks every entry.
bool ShowPublishFilesDialog(QWidget *Owner, QStringList &Files, QStringList &BaseDirs, bool MarkAll,
                            const QString &ProjectName, const QString &SubPath, const QStringList &FoldersAndFiles);

// The files a document links to: the user ticks those to upload with it.
class TfmPublish : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPublish(QWidget *Owner = nullptr);
    QLabel *lbText;
    QTreeWidget *lvFiles;
    QPushButton *btnOK, *btnSkip, *btnMarkAll, *btnHelp;
};

// Lists Files unticked and empties it; OK puts the ticked names back in
// list order, "Skip" leaves it empty.
void ChooseLinkedFilesToUpload(QWidget *Owner, QStringList &Files);

// The file panel's settings: the file filter, the folder tree's root and
// the hidden-files switch (FilexFilter, FilexTreeRoot, ShowHiddenFiles).
class TfmFilexSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfmFilexSettings(QWidget *Owner = nullptr);
    QComboBox *cbxFilter;
    QRadioButton *rbDesktop, *rbComputer, *rbCustom;
    QLineEdit *edFolder;
    QPushButton *btnBrowse;
    QCheckBox *cbHidden;
    QPushButton *btnOK, *btnCancel;

protected:
    void accept() override;
};

// Shows the file panel settings; true when they were changed with OK.
bool ShowFilexSettings(QWidget *Owner);
