#pragma once
// The snippet library's windows: the "Library" panel (the library as a tree
// with a filter; a double-click, Enter, "Insert" or a drag onto an editor
// inserts a snippet around the selection), the "Library Editor" organiser,
// the "Snippet Editor" for one snippet or code structure, and the
// structures dialog of the PHP and JavaScript code structures. Also the
// program's one library and two structure collections, made with the main
// window, and the services they give the documents and the key table.
#include <QDialog>
#include <QTreeWidget>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TCodeCollection;
class TDataActions;
class TFolderCollectionItem;
class TQuarnfold;
class TShortcutCaptureBox;
class TSnippetCollectionItem;
class TSnippetLibrary;

// The program's library and structures; null before the main window made them.
TSnippetLibrary *ProgramSnippetLibrary();
TCodeCollection *JavaScriptStructures();
TCodeCollection *PhpStructures();

// Saves the library (a failure is shown), reloads the documents' templates
// and rebuilds the shortcut table.
void LibraryChanged(QWidget *Owner);

class TfmLibSnippet : public QDialog
{
    Q_OBJECT
public:
    explicit TfmLibSnippet(QWidget *Owner);
    QLineEdit *edName, *edCallword;
    QPlainTextEdit *edBefore, *edAfter;
    TShortcutCaptureBox *edHotKey;
    int prevKey = 0;
    void accept() override;
};

// The snippet editor on five values; true on OK.
bool EditStructureItem(QWidget *Owner, QString &Title, QString &Before, int &ShortCut, QString &CallWord,
                       QString &After);

// A library tree: folders (image 0 closed, 1 open) and snippets (image 2);
// each node holds its item. Drags carry the library's own data type, which
// names the process and the tree they started from: a tree takes drops only
// from itself.
class TLibraryTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TLibraryTree(QWidget *Parent);
    static const QString MimeType;
    static TFolderCollectionItem *FolderOf(const QTreeWidgetItem *Node);
    static TSnippetCollectionItem *SnippetOf(const QTreeWidgetItem *Node);
    QTreeWidgetItem *AddFolderNode(QTreeWidgetItem *Parent, TFolderCollectionItem *Folder, int Index = -1);
    QTreeWidgetItem *AddSnippetNode(QTreeWidgetItem *Parent, TSnippetCollectionItem *Snippet);
    void LoadLibrary(TSnippetLibrary &Library);
    // Stores every folder node's expanded state in its folder.
    void SaveExpand();
    QTreeWidgetItem *NodeOf(const void *Item) const;
    // Whether a drag's data started in this tree.
    bool IsOwnDrag(const QDropEvent *Event) const;
    // Drops within the tree: (dragged, target) -> handled.
    std::function<void(QTreeWidgetItem *Dragged, QTreeWidgetItem *Target)> OnDrop;
    bool AcceptsDrops = true;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &Items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
};

// The panel's and the organiser's shared steps.
void NewSnippetInFolder(TLibraryTree &Tree, QWidget *Owner, const QString &InitialBefore);
void EditSnippetInTree(TLibraryTree &Tree, QWidget *Owner);
void DeleteLibraryNode(TLibraryTree &Tree, QWidget *Owner);
bool EditLibrarySnippet(QWidget *Owner, TSnippetCollectionItem &Snippet);
// The panel's drop: a snippet onto a folder or before a snippet, a folder
// into a folder (never into itself). False when refused.
bool DropLibraryNode(TLibraryTree &Tree, QTreeWidgetItem *Dragged, QTreeWidgetItem *Target, bool SnippetBefore);

class TpnLibrary : public QWidget
{
    Q_OBJECT
public:
    explicit TpnLibrary(QWidget *Parent);
    ~TpnLibrary() override;
    static TpnLibrary *Instance();
    void RefreshLibrary();
    void TreeDblClick();
    void UpdateActions();
    void edFilterChange();

    QLineEdit *edFilter;
    TLibraryTree *Tree;
    TLibraryTree *FilteredTreeView;
    QAction *ActInsert, *ActNewSnippet, *ActEditSnippet, *ActDelete, *ActEditLibrary;

protected:
    // Enter in either tree inserts the selected snippet, as a double-click.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QTreeWidgetItem *SelectedNode() const;
};

class TfmLibEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfmLibEdit(QWidget *Owner);
    ~TfmLibEdit() override;
    TLibraryTree *Tree;
    QPushButton *btnNewFolder, *btnSubfolder, *btnNewSnippet, *btnEditSnippet, *btnDelete, *btnRename, *btnUp,
        *btnDown, *btnClose;
    void AddNewFolder(bool Sub);
    void Move(int Delta);
    void UpdateButtons();
};

class TfmStructures : public QDialog
{
    Q_OBJECT
public:
    TfmStructures(QWidget *Owner, TCodeCollection &Collection);
    QListWidget *lbItems;
    QPushButton *btnAdd, *btnEdit, *btnDelete, *btnUp, *btnDown, *btnClose;
    void Add();
    void Edit();
    void Delete();
    void MoveBy(int Delta);

protected:
    // The Delete key in the list deletes the selected item.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Reload(int Select);
    void UpdateButtons();
    TCodeCollection &CT;
};

// Shows the structures dialog, then saves the collection (a failure is
// shown) and reloads the templates.
void EditStructures(QWidget *Owner, TCodeCollection &Collection);

// The library editor round trip of the action module.
void EditLibrary(QWidget *Owner);

// Makes the library and the structures, installs their services, binds
// "&Library", "Activate Library", "Edit Library...", the structures
// commands and menu lists, and the drop of a snippet onto an editor.
void BindLibraryCommands(TDataActions &Actions, TQuarnfold &Window);
