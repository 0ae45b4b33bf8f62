#pragma once
// The dialog that chooses files to open: Qt's own file dialog (not the
// desktop's: its places, folder box, history and name box stay), whose file
// list is a TFolderListModel. Qt's list leaves out files whose names are not
// UTF-8 and cannot choose them; this list shows them (U+FFFD for each such
// byte) and ChosenFiles gives their real names.
//
// The list follows the folder the dialog shows and its file type; a double
// click opens a file or enters a folder; Open takes the files selected in
// the list, or else what was typed in the name box as Qt's dialog would.
#include <QFileDialog>
#include <QStringList>

class QSortFilterProxyModel;
class QTreeView;
class TFolderListModel;
class TFolderListFilter;

class TOpenFilesDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit TOpenFilesDialog(QWidget *Parent, const QString &Caption, const QString &Folder = QString());
    ~TOpenFilesDialog() override;

    // The names chosen (after exec() answered Accepted), in the list's order.
    QStringList ChosenFiles() const { return FChosen; }
    // The dialog's own list of the shown folder.
    QTreeView *FileListView() const { return FView; }

    void accept() override;

private:
    void ShowFolder(const QString &Folder);
    void ApplyNameFilter(const QString &NameFilter);
    void SelectionChanged();
    void Activated(const QModelIndex &Index);
    // The selected files; a folder only when it is selected alone (then
    // HasFolder is set).
    QStringList SelectedEntries(bool *HasFolder = nullptr) const;

    TFolderListModel *FModel = nullptr;
    TFolderListFilter *FFilter = nullptr;
    QTreeView *FView = nullptr;
    QStringList FChosen;
};
