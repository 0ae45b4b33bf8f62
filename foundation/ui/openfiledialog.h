#pragma once
// The dialog that chooses files to open, a folder, or a name to save under:
// Qt's own file dialog (not the desktop's: its places, folder box, history
// and name box stay), whose file list is a TFolderListModel. Qt's list
// leaves out files whose names are not UTF-8 and cannot choose them; this
// list shows them (U+FFFD for each such byte) and ChosenFiles gives their
// real names. Every file and folder picker of the program is this dialog.
//
// The list follows the folder the dialog shows and its file type; a double
// click opens a file or enters a folder; the "Look in" box and the parent
// folder button go by the folder the list shows (also one whose name Qt's
// dialog cannot show): the box lists that folder and the folders above it,
// then the recent places, and choosing one goes there; Open (Save, Choose) takes the
// entries selected in the list, or an entry whose shown name was typed, or
// else what was typed in the name box as Qt's dialog would.
#include <QFileDialog>
#include <QStringList>

class QComboBox;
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
    // The "Look in" box: the shown folder, the folders above it (each
    // entry's Qt::UserRole holds its real name), then the recent places.
    QComboBox *LookInBox() const { return FLookIn; }

    void accept() override;

private:
    void ShowFolder(const QString &Folder);
    // Shows Folder in the list, and in Qt's dialog when Qt can show it.
    void GoTo(const QString &Folder);
    void FillLookIn();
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
    QComboBox *FLookIn = nullptr;
    QStringList FChosen;
};
