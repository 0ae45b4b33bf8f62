#pragma once
// The dialog that chooses files to open, a folder, or a name to save under:
// Qt's own file dialog (not the desktop's: its places, folder box, history
// and name box stay), whose file list is a TFolderListModel. Qt's list
// leaves out files whose names are not UTF-8 and cannot choose them; this
// list shows them (U+FFFD for each such byte) and ChosenFiles gives their
// real names. Every file and folder picker of the program is this dialog.
//
// The list follows the folder the dialog shows and its file type; a double
// click opens a file or enters a folder; Open (Save, Choose) takes the
// entries selected in the list, or an entry whose shown name was typed, or
// else what was typed in the name box as Qt's dialog would.
#include <QFileDialog>
#include <QStringList>

class QSortFilterProxyModel;
class QTreeView;
class TFolderListModel;
class TFolderListFilter;

class TFileChooser : public QFileDialog
{
    Q_OBJECT
public:
    enum TMode {
        OpenFiles,  // one file or more that exist
        OpenFile,   // one file that exists
        PickFolder, // one folder (the shown one unless one is selected)
        SaveFile    // a name to save under; an existing file is replaced only when confirmed
    };
    explicit TFileChooser(QWidget *Parent, const QString &Caption, const QString &StartFolder = QString(),
                          TMode Mode = OpenFiles);
    ~TFileChooser() override;

    // The dialog run at once; the chosen names, or none when cancelled.
    // Filter: Qt's name filters separated by ";;" ("HTML (*.htm *.html)").
    // Start: a folder, or a file whose folder is shown and whose name is
    // preselected.
    static QStringList ChooseFilesToOpen(QWidget *Parent, const QString &Caption, const QString &Start = QString(),
                                         const QString &Filter = QString());
    static QString ChooseFileToOpen(QWidget *Parent, const QString &Caption, const QString &Start = QString(),
                                    const QString &Filter = QString());
    static QString ChooseFileToSave(QWidget *Parent, const QString &Caption, const QString &Start = QString(),
                                    const QString &Filter = QString());
    // Folders only are listed; with AllowNewFolder a folder can be made.
    static QString ChooseFolder(QWidget *Parent, const QString &Caption, const QString &Start = QString(),
                                bool AllowNewFolder = true);

    TMode Mode() const { return FMode; }
    // The folder the list shows (by the names' rule: it may be one that
    // Qt's folder box cannot show).
    QString ShownFolder() const;
    // Shows the folder of Start and preselects its name when Start is a file.
    void Begin(const QString &Start);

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

    // The listed entry shown as Typed (its real name), or empty.
    QString EntryShownAs(const QString &Typed, bool *IsFolder = nullptr) const;
    void Choose(const QStringList &Names);
    bool ConfirmReplace(const QString &Name);

    TMode FMode = OpenFiles;
    TFolderListModel *FModel = nullptr;
    TFolderListFilter *FFilter = nullptr;
    QTreeView *FView = nullptr;
    QStringList FChosen;
};
