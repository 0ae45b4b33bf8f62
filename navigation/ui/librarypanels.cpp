/*
 * Keeps one snippet library and two code collections (JavaScript and PHP) as file-wide objects,
 * which BindLibraryCommands creates and which are saved and freed when the main window is
 * destroyed. A dockable panel shows the library as a tree of folders and snippets. While its
 * filter has text, it shows a filtered copy of that tree instead. Each tree node stores the
 * address of the collection item it shows, so a node leads straight back to the item. An organiser
 * dialog and a list dialog for the code collections edit the same objects through shared free
 * functions. After changes, the library is saved and the code templates and the shortcut table are
 * rebuilt. Hooks installed when the commands are bound let the editor and keyboard code list
 * shortcuts, expand prompts and insert snippets; they are cleared again when the window goes.
 */
#include "librarypanels.h"

#include "constants.h"
#include "dataactions.h"
#include "editorevents.h"
#include "easyedit.h"
#include "keyboardshortcuts.h"
#include "mainform.h"
#include "qf_editor.h"
#include "shortcutsdialog.h"
#include "snippetlibrary.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Created in BindLibraryCommands and reset when the main window is destroyed; every user here
// tests it before use.
std::unique_ptr<TSnippetLibrary> Library;
std::unique_ptr<TCodeCollection> JsCollection;
std::unique_ptr<TCodeCollection> PhpCollection;
// Set by the panel's constructor and cleared by its destructor only if it still points at that
// panel; while it is set, ShowLibraryPanel makes no second panel.
TpnLibrary *PanelInstance = nullptr;
// A guarded pointer: it becomes null once the window is deleted, so TreeDblClick tests it before
// handing focus back to the editor.
QPointer<TQuarnfold> PanelWindow;

// ItemRole holds the item's address as a quintptr; FolderOf and SnippetOf cast it back only after
// KindRole confirms which type it is.
constexpr int ItemRole = Qt::UserRole;
constexpr int KindRole = Qt::UserRole + 1; // 0 folder, 1 snippet
constexpr int SourceRole = Qt::UserRole + 2; // filtered copies: the source node

const QString HelpBase = QStringLiteral("https://vellumo.org/help/");

// Image 0 gives a closed folder, 1 an open folder, and any other value a file icon.
QIcon LibraryIcon(int Image)
{
    QStyle *s = QApplication::style();
    return Image == 0 ? s->standardIcon(QStyle::SP_DirClosedIcon)
           : Image == 1 ? s->standardIcon(QStyle::SP_DirOpenIcon)
                        : s->standardIcon(QStyle::SP_FileIcon);
}

void ShowError(QWidget *Owner, const QString &Text)
{
    QMessageBox::critical(Owner, QStringLiteral("Library"), Text);
}

// Only folder nodes (kind 0) are touched, and a null node is ignored; the icon follows the node's
// expanded state.
void SetFolderImage(QTreeWidgetItem *Node)
{
    if (Node && Node->data(0, KindRole).toInt() == 0)
        Node->setIcon(0, LibraryIcon(Node->isExpanded() ? 1 : 0));
}

} // namespace

// These return null before BindLibraryCommands has run and again after the main window is
// destroyed.
TSnippetLibrary *ProgramSnippetLibrary() { return Library.get(); }
TCodeCollection *JavaScriptStructures() { return JsCollection.get(); }
TCodeCollection *PhpStructures() { return PhpCollection.get(); }

// Writes the library to disk, showing any error, and then reloads the code templates and the
// shortcut table so that changed call words and keys take effect. Without a library, only the
// reloads run.
void LibraryChanged(QWidget *Owner)
{
    if (Library) {
        QString error;
        if (!Library->SaveToFile(&error))
            ShowError(Owner, error);
    }
    LoadCodeTemplates(nullptr);
    RebuildShortcutTable();
}

// ---------------------------------------------------------------------------
// Snippet editor

TfmLibSnippet::TfmLibSnippet(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmLibSnippet"));
    setWindowTitle(QStringLiteral("Snippet Editor"));
    setMinimumSize(570, 400);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    // Builds the two multi-line boxes: lines do not wrap, and Tab types a tab instead of moving
    // focus.
    const auto plain = [this](const char *Name) {
        auto *e = new QPlainTextEdit(this);
        e->setObjectName(QString::fromLatin1(Name));
        e->setLineWrapMode(QPlainTextEdit::NoWrap);
        e->setTabChangesFocus(false);
        return e;
    };
    edBefore = plain("edBefore");
    edAfter = plain("edAfter");
    edHotKey = new TShortcutCaptureBox(this);
    edHotKey->setObjectName(QStringLiteral("edHotKey"));
    edCallword = new QLineEdit(this);
    edCallword->setObjectName(QStringLiteral("edCallword"));
    // ASCII letters and digits only; anything else typed is dropped.
    edCallword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), edCallword));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), edName);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    auto *lb = new QLabel(QStringLiteral("Insert &before caret:"), this);
    lb->setBuddy(edBefore);
    lay->addWidget(lb);
    lay->addWidget(edBefore, 1);
    auto *la = new QLabel(QStringLiteral("Insert &after caret:"), this);
    la->setBuddy(edAfter);
    lay->addWidget(la);
    lay->addWidget(edAfter, 1);
    auto *keys = new QFormLayout;
    keys->addRow(QStringLiteral("&Shortcut key:"), edHotKey);
    keys->addRow(QStringLiteral("&Call word:"), edCallword);
    lay->addLayout(keys);
    // The link's target is not read; any activation opens the tokens page under HelpBase.
    auto *link = new QLabel(QStringLiteral("<a href=\"tokens\">replacement tokens</a>"), this);
    link->setObjectName(QStringLiteral("lnkTokens"));
    connect(link, &QLabel::linkActivated, this,
            [] { QDesktopServices::openUrl(QUrl(HelpBase + QStringLiteral("library/tokens.htm"))); });
    auto *buttons = new QHBoxLayout;
    auto *help = new QPushButton(QStringLiteral("&Help"), this);
    connect(help, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(HelpBase + QStringLiteral("library/snippet.htm"))); });
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(link);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
}

// Keeps the dialog open, with focus on the key box, when a new shortcut is one that
// CheckShortcutFree reports as taken. Zero means no shortcut. The unchanged key (prevKey) is not
// checked again, so an item never clashes with its own key; for example, reopening an item on
// Ctrl+J and keeping Ctrl+J closes without a check.
void TfmLibSnippet::accept()
{
    const int key = edHotKey->ShortCut();
    if (key != 0 && key != prevKey && !CheckShortcutFree(key)) {
        edHotKey->setFocus();
        return;
    }
    QDialog::accept();
}

// Fills the dialog from the in/out arguments and writes them back only on OK; on cancel they are
// left as they were. prevKey lets the item keep its current key.
static bool RunSnippetEditor(QWidget *Owner, QString &Title, QString &Before, int &ShortCut, QString &CallWord,
                             QString &After)
{
    TfmLibSnippet dlg(Owner);
    dlg.edName->setText(Title);
    dlg.edBefore->setPlainText(Before);
    dlg.edAfter->setPlainText(After);
    dlg.edHotKey->SetShortCut(TShortCut(ShortCut));
    dlg.prevKey = ShortCut;
    dlg.edCallword->setText(CallWord);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Title = dlg.edName->text();
    Before = dlg.edBefore->toPlainText();
    After = dlg.edAfter->toPlainText();
    ShortCut = dlg.edHotKey->ShortCut();
    CallWord = dlg.edCallword->text();
    return true;
}

bool EditStructureItem(QWidget *Owner, QString &Title, QString &Before, int &ShortCut, QString &CallWord,
                       QString &After)
{
    return RunSnippetEditor(Owner, Title, Before, ShortCut, CallWord, After);
}

// Works on copies, so contents, key and call word are stored only once RenameSnippet accepts the
// title. If the title is refused, the dialog reopens with the user's entries. Cancelling at any
// round returns false with those three fields unchanged.
bool EditLibrarySnippet(QWidget *Owner, TSnippetCollectionItem &Snippet)
{
    QString title = Snippet.Title, before = Snippet.Contents1, after = Snippet.Contents2, call = Snippet.CallWord;
    int key = Snippet.ShCut;
    for (;;) {
        if (!RunSnippetEditor(Owner, title, before, key, call, after))
            return false;
        if (RenameSnippet(Snippet, title))
            break;
        QMessageBox::warning(Owner, QStringLiteral("Library"),
                             QStringLiteral("The folder already holds a snippet named \"%1\".").arg(title));
    }
    Snippet.Contents1 = before;
    Snippet.Contents2 = after;
    Snippet.ShCut = key;
    Snippet.CallWord = call;
    return true;
}

// ---------------------------------------------------------------------------
// Trees

const QString TLibraryTree::MimeType = QStringLiteral("application/x-vellumo-library-node");

// Drags move nodes within the same tree only; in-place editing is off unless the owner enables it.
// Row height scales with the screen's dots per inch: 20 px at 96 dpi, qRound(20*144/96) = 30 px at
// 144 dpi.
TLibraryTree::TLibraryTree(QWidget *Parent) : QTreeWidget(Parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int row = qRound(20 * logicalDpiY() / 96.0);
    setStyleSheet(QStringLiteral("QTreeView::item { min-height: %1px; }").arg(row));
    connect(this, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem *N) { SetFolderImage(N); });
    connect(this, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *N) { SetFolderImage(N); });
}

// Static, so it also works on nodes of the filtered copy; returns null for a null node or a node
// that is not a folder.
TFolderCollectionItem *TLibraryTree::FolderOf(const QTreeWidgetItem *Node)
{
    if (!Node || Node->data(0, KindRole).toInt() != 0)
        return nullptr;
    return reinterpret_cast<TFolderCollectionItem *>(Node->data(0, ItemRole).value<quintptr>());
}

TSnippetCollectionItem *TLibraryTree::SnippetOf(const QTreeWidgetItem *Node)
{
    if (!Node || Node->data(0, KindRole).toInt() != 1)
        return nullptr;
    return reinterpret_cast<TSnippetCollectionItem *>(Node->data(0, ItemRole).value<quintptr>());
}

// A null Parent puts the node at top level. A negative Index appends; any other value inserts at
// that position. The editable flag allows renaming only where edit triggers are enabled.
QTreeWidgetItem *TLibraryTree::AddFolderNode(QTreeWidgetItem *Parent, TFolderCollectionItem *Folder, int Index)
{
    auto *n = new QTreeWidgetItem(QStringList(Folder->Title));
    n->setData(0, ItemRole, quintptr(Folder));
    n->setData(0, KindRole, 0);
    n->setIcon(0, LibraryIcon(0));
    n->setFlags(n->flags() | Qt::ItemIsEditable);
    if (Parent) {
        Index < 0 ? Parent->addChild(n) : Parent->insertChild(Index, n);
    } else {
        Index < 0 ? addTopLevelItem(n) : insertTopLevelItem(Index, n);
    }
    return n;
}

// Snippet nodes cannot take drops, and Parent must be non-null: a snippet always sits inside a
// folder node.
QTreeWidgetItem *TLibraryTree::AddSnippetNode(QTreeWidgetItem *Parent, TSnippetCollectionItem *Snippet)
{
    auto *n = new QTreeWidgetItem(QStringList(Snippet->Title));
    n->setData(0, ItemRole, quintptr(Snippet));
    n->setData(0, KindRole, 1);
    n->setIcon(0, LibraryIcon(2));
    n->setFlags((n->flags() | Qt::ItemIsEditable) & ~Qt::ItemIsDropEnabled);
    Parent->addChild(n);
    return n;
}

// Rebuilds the tree from the library with painting switched off. The first pass creates every
// folder node breadth-first. The second pass appends each folder's snippets, sets its saved
// expansion and sets its icon.
void TLibraryTree::LoadLibrary(TSnippetLibrary &Lib)
{
    setUpdatesEnabled(false);
    clear();
    struct Work
    {
        TFolderCollectionItem *Folder;
        QTreeWidgetItem *Parent;
    };
    QList<Work> todo;
    for (int i = 0; i < Lib.Folders().Count(); ++i)
        todo << Work{Lib.Folders().At(i), nullptr};
    QList<QPair<QTreeWidgetItem *, bool>> expand;
    for (int i = 0; i < todo.size(); ++i) {
        const Work w = todo[i];
        QTreeWidgetItem *n = AddFolderNode(w.Parent, w.Folder);
        for (int s = 0; s < w.Folder->SubFolders->Count(); ++s)
            todo << Work{w.Folder->SubFolders->At(s), n};
        expand << qMakePair(n, w.Folder->Expanded);
    }
    // Subfolders come before the snippets of a folder.
    for (const auto &e : expand) {
        TFolderCollectionItem *f = FolderOf(e.first);
        for (int s = 0; s < f->Snippets.Count(); ++s)
            AddSnippetNode(e.first, f->Snippets.At(s));
        // Expansion is applied after the snippets are added, once the node has all its children.
        e.first->setExpanded(e.second);
        SetFolderImage(e.first);
    }
    setUpdatesEnabled(true);
}

// Copies each folder node's expanded state into its item so that saving the library keeps it. This
// must run before the tree is cleared or destroyed.
void TLibraryTree::SaveExpand()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (TFolderCollectionItem *f = FolderOf(*it))
            f->Expanded = (*it)->isExpanded();
}

// A linear search of every node for the one holding this address; it returns null when there is
// none. It maps a filtered copy back to the main tree.
QTreeWidgetItem *TLibraryTree::NodeOf(const void *Item) const
{
    for (QTreeWidgetItemIterator it(const_cast<TLibraryTree *>(this)); *it; ++it)
        if ((*it)->data(0, ItemRole).value<quintptr>() == quintptr(Item))
            return *it;
    return nullptr;
}

// The drag data: "process:tree:item", numbers.
static QByteArray DragOrigin(const TLibraryTree *Tree)
{
    // The process id and the tree's address, followed by a colon; for example "4120:94113408:".
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(quintptr(Tree)) + ':';
}

// Only the first dragged node's item address is encoded. An empty list gives data without this
// format.
QMimeData *TLibraryTree::mimeData(const QList<QTreeWidgetItem *> &Items) const
{
    auto *m = new QMimeData;
    if (!Items.isEmpty())
        m->setData(MimeType, DragOrigin(this) + QByteArray::number(Items.first()->data(0, ItemRole).value<quintptr>()));
    return m;
}

// The data must carry the tree's format. If the platform names the source, it must be this very
// tree; otherwise the data must begin with this process's and this tree's prefix.
bool TLibraryTree::IsOwnDrag(const QDropEvent *Event) const
{
    if (!Event->mimeData()->hasFormat(MimeType))
        return false;
    if (Event->source())
        return Event->source() == this;
    // A drag whose source the platform does not name: its data tells.
    return Event->mimeData()->data(MimeType).startsWith(DragOrigin(this));
}

QStringList TLibraryTree::mimeTypes() const { return {MimeType}; }

// Rejects drags from any other tree, including the panel's filtered copy, and rejects everything
// when AcceptsDrops is off.
void TLibraryTree::dragEnterEvent(QDragEnterEvent *Event)
{
    if (!AcceptsDrops || !IsOwnDrag(Event)) {
        Event->ignore();
        return;
    }
    QTreeWidget::dragEnterEvent(Event);
}

// Any position is accepted with a move action forced; the base class's checks are not run.
void TLibraryTree::dragMoveEvent(QDragMoveEvent *Event)
{
    if (!AcceptsDrops || !IsOwnDrag(Event)) {
        Event->ignore();
        return;
    }
    Event->setDropAction(Qt::MoveAction);
    Event->accept();
}

// The event is ignored first, so an early return rejects the drop. The dragged node is taken to be
// the current item, and the target is null over empty space; OnDrop decides whether anything
// moves.
void TLibraryTree::dropEvent(QDropEvent *Event)
{
    Event->ignore();
    if (!AcceptsDrops || !IsOwnDrag(Event))
        return;
    QTreeWidgetItem *dragged = currentItem();
    QTreeWidgetItem *target = itemAt(Event->position().toPoint());
    if (dragged && dragged != target && OnDrop)
        OnDrop(dragged, target);
    // The tree's own move is never run: the nodes were placed by OnDrop.
    Event->setDropAction(Qt::IgnoreAction);
    Event->accept();
}

// ---------------------------------------------------------------------------
// Shared steps

static TFolderCollectionItem *TargetFolder(QTreeWidgetItem *Node, QTreeWidgetItem **FolderNode)
{
    if (!Node)
        return nullptr;
    if (TLibraryTree::SnippetOf(Node))
        Node = Node->parent();
    *FolderNode = Node;
    return TLibraryTree::FolderOf(Node);
}

// Adds a snippet to the folder of the current node, or to the folder holding the current snippet.
// Only Before is pre-filled, so the panel can seed it with the editor's selection. If AddSnippet
// returns null, no node is added; either way the folder node is selected.
void NewSnippetInFolder(TLibraryTree &Tree, QWidget *Owner, const QString &InitialBefore)
{
    QTreeWidgetItem *folderNode = nullptr;
    TFolderCollectionItem *folder = TargetFolder(Tree.currentItem(), &folderNode);
    if (!folder)
        return;
    QString title, before = InitialBefore, after, call;
    int key = 0;
    if (!RunSnippetEditor(Owner, title, before, key, call, after))
        return;
    if (TSnippetCollectionItem *s = folder->Snippets.AddSnippet(title, before, key, call, after))
        Tree.AddSnippetNode(folderNode, s);
    Tree.setCurrentItem(folderNode);
}

// Acts only on a snippet node; afterwards the node shows the stored title, which may differ from
// what was typed.
void EditSnippetInTree(TLibraryTree &Tree, QWidget *Owner)
{
    QTreeWidgetItem *node = Tree.currentItem();
    TSnippetCollectionItem *s = TLibraryTree::SnippetOf(node);
    if (s && EditLibrarySnippet(Owner, *s))
        node->setText(0, s->Title);
}

// A folder with children asks for confirmation first; an empty folder is deleted at once. A
// snippet always asks. The item is removed from its collection, and then the node is deleted along
// with its child nodes.
void DeleteLibraryNode(TLibraryTree &Tree, QWidget *Owner)
{
    QTreeWidgetItem *node = Tree.currentItem();
    if (!node)
        return;
    if (TFolderCollectionItem *f = TLibraryTree::FolderOf(node)) {
        if (node->childCount() > 0
            && QMessageBox::warning(Owner, QStringLiteral("Library"),
                                    QStringLiteral("You are about to delete the selected folder with its snippets "
                                                   "and subfolders.\n\nAre you sure you want to delete the "
                                                   "selected folder?"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes)
            return;
        f->Collection()->Delete(f->Index());
    } else if (TSnippetCollectionItem *s = TLibraryTree::SnippetOf(node)) {
        if (QMessageBox::question(Owner, QStringLiteral("Library"),
                                  QStringLiteral("Are you sure you want to delete the selected snippet?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
        s->Collection()->Delete(s->Index());
    }
    delete node;
}

// Shared by the panel and the organiser. SnippetBefore decides whether a snippet dropped onto
// another snippet goes just before it in that snippet's folder; when it is false, such a drop is
// refused. A snippet dropped on empty space has no folder and is refused.
bool DropLibraryNode(TLibraryTree &Tree, QTreeWidgetItem *Dragged, QTreeWidgetItem *Target, bool SnippetBefore)
{
    if (!Dragged || Dragged == Target || !Library)
        return false;
    if (TSnippetCollectionItem *s = TLibraryTree::SnippetOf(Dragged)) {
        QTreeWidgetItem *folderNode = Target;
        TSnippetCollectionItem *before = nullptr;
        if (TLibraryTree::SnippetOf(Target)) {
            if (!SnippetBefore)
                return false;
            before = TLibraryTree::SnippetOf(Target);
            folderNode = Target->parent();
        }
        TFolderCollectionItem *folder = TLibraryTree::FolderOf(folderNode);
        if (!folder || !MoveSnippetToFolder(*s, *folder))
            return false;
        // The node goes to the end of the folder, which matches where MoveSnippetToFolder left the
        // item.
        Dragged->parent()->removeChild(Dragged);
        folderNode->addChild(Dragged);
        if (before) {
            // Bubbles the snippet up one step at a time, moving item and node together. For a, b,
            // c and x dropped onto b: x starts at 3, moves to 2, then to 1, and b is now at 2, so
            // x stops just before b.
            while (s->Index() > before->Index()) {
                MoveItemBy(*s, -1);
                const int i = folderNode->indexOfChild(Dragged);
                folderNode->takeChild(i);
                folderNode->insertChild(i - 1, Dragged);
            }
        }
        Tree.setCurrentItem(Dragged);
        return true;
    }
    // A folder needs either no target (top level) or a folder target; MoveFolderTo has the final
    // say on the move.
    TFolderCollectionItem *f = TLibraryTree::FolderOf(Dragged);
    TFolderCollectionItem *target = TLibraryTree::FolderOf(Target);
    if (!f || (Target && !target) || !MoveFolderTo(*f, target, Library->Folders()))
        return false;
    const bool expanded = Dragged->isExpanded();
    if (Dragged->parent())
        Dragged->parent()->removeChild(Dragged);
    else
        Tree.takeTopLevelItem(Tree.indexOfTopLevelItem(Dragged));
    if (Target) {
        // Inserted after the target's existing subfolders and before its snippets, the same order
        // LoadLibrary builds.
        int at = 0;
        while (at < Target->childCount() && TLibraryTree::FolderOf(Target->child(at)))
            ++at;
        Target->insertChild(at, Dragged);
    } else {
        Tree.addTopLevelItem(Dragged);
    }
    // Re-inserting a node can change its expanded state, so the saved state is put back.
    Dragged->setExpanded(expanded);
    Tree.setCurrentItem(Dragged);
    return true;
}

// ---------------------------------------------------------------------------
// The panel

TpnLibrary::TpnLibrary(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnLibrary"));
    PanelInstance = this;
    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(16, 16));
    // Makes a toolbar action; its tooltip is the caption without the '&' mnemonic marks.
    const auto act = [&](const char *Name, const QString &Caption, QStyle::StandardPixmap Icon) {
        QAction *a = bar->addAction(style()->standardIcon(Icon), Caption);
        a->setObjectName(QString::fromLatin1(Name));
        a->setToolTip(QString(Caption).remove(QLatin1Char('&')));
        return a;
    };
    ActInsert = act("ActInsert", QStringLiteral("&Insert"), QStyle::SP_ArrowRight);
    ActNewSnippet = act("ActNewSnippet", QStringLiteral("&New Snippet..."), QStyle::SP_FileDialogNewFolder);
    ActEditSnippet = act("ActEditSnippet", QStringLiteral("&Edit Snippet..."), QStyle::SP_FileDialogDetailedView);
    ActDelete = act("ActDelete", QStringLiteral("&Delete"), QStyle::SP_TrashIcon);
    ActEditLibrary = act("ActEditLibrary", QStringLiteral("&Library Editor..."), QStyle::SP_DirHomeIcon);
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Filter"));
    edFilter->setClearButtonEnabled(true);
    Tree = new TLibraryTree(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    // The filtered copy starts hidden and takes no drops, since its nodes are copies.
    FilteredTreeView = new TLibraryTree(this);
    FilteredTreeView->setObjectName(QStringLiteral("FilteredTreeView"));
    FilteredTreeView->AcceptsDrops = false;
    FilteredTreeView->hide();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bar);
    lay->addWidget(edFilter);
    lay->addWidget(Tree, 1);
    lay->addWidget(FilteredTreeView, 1);

    auto *popup = new QMenu(this);
    popup->addActions({ActInsert, ActNewSnippet, ActEditSnippet, ActDelete});
    popup->addSeparator();
    popup->addAction(ActEditLibrary);
    // Both trees share one menu. A right-click first selects the node under the cursor so that the
    // actions apply to it. Enter is caught by eventFilter.
    for (TLibraryTree *t : {Tree, FilteredTreeView}) {
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(t, &QWidget::customContextMenuRequested, this, [t, popup](const QPoint &P) {
            if (QTreeWidgetItem *n = t->itemAt(P))
                t->setCurrentItem(n);
            popup->popup(t->viewport()->mapToGlobal(P));
        });
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this] { TreeDblClick(); });
        connect(t, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
        t->installEventFilter(this);
    }
    Tree->OnDrop = [this](QTreeWidgetItem *D, QTreeWidgetItem *T) {
        // The panel takes drops over a node only.
        if (T && DropLibraryNode(*Tree, D, T, true))
            LibraryChanged(this);
    };
    connect(ActInsert, &QAction::triggered, this, &TpnLibrary::TreeDblClick);
    // Seeds Before with the editor's selection. The filter is cleared so the main tree is shown
    // again. The library is saved even when the dialog was cancelled.
    connect(ActNewSnippet, &QAction::triggered, this, [this] {
        TEasyEdit *e = GetActiveEditor();
        NewSnippetInFolder(*Tree, this, e ? e->SelText() : QString());
        edFilter->clear();
        LibraryChanged(this);
        UpdateActions();
    });
    // Rebuilding the tree also re-runs the filter, so a renamed snippet shows correctly in the
    // filtered view.
    connect(ActEditSnippet, &QAction::triggered, this, [this] {
        EditSnippetInTree(*Tree, this);
        LibraryChanged(this);
        RefreshLibrary();
    });
    connect(ActDelete, &QAction::triggered, this, [this] {
        DeleteLibraryNode(*Tree, this);
        LibraryChanged(this);
        UpdateActions();
    });
    connect(ActEditLibrary, &QAction::triggered, this, [this] { EditLibrary(window()); });
    connect(edFilter, &QLineEdit::textChanged, this, &TpnLibrary::edFilterChange);
    RefreshLibrary();
}

// Saves folder expansion and the library; a save error is not shown here.
TpnLibrary::~TpnLibrary()
{
    if (Library) {
        Tree->SaveExpand();
        QString error;
        Library->SaveToFile(&error);
    }
    if (PanelInstance == this)
        PanelInstance = nullptr;
}

TpnLibrary *TpnLibrary::Instance() { return PanelInstance; }

// Return or Enter on either tree inserts the selected snippet and is consumed, so the tree does
// not act on it as well.
bool TpnLibrary::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && (Watched == Tree || Watched == FilteredTreeView)) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TreeDblClick();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Reloads the tree from the library, for instance after the organiser has changed it, and
// re-applies any filter text.
void TpnLibrary::RefreshLibrary()
{
    if (Library)
        Tree->LoadLibrary(*Library);
    if (!edFilter->text().isEmpty())
        edFilterChange();
    UpdateActions();
}

// While the filtered copy is shown, its current node is mapped through the stored item address to
// the matching main-tree node; folder copies carry their source folder's address, so they map too.
QTreeWidgetItem *TpnLibrary::SelectedNode() const
{
    if (FilteredTreeView->isVisible()) {
        QTreeWidgetItem *copy = FilteredTreeView->currentItem();
        return copy ? Tree->NodeOf(reinterpret_cast<const void *>(copy->data(0, ItemRole).value<quintptr>()))
                    : nullptr;
    }
    return Tree->currentItem();
}

// Insert needs a snippet and an active editor; New Snippet and Delete need any node, since a
// snippet stands for its folder.
void TpnLibrary::UpdateActions()
{
    QTreeWidgetItem *n = SelectedNode();
    const bool snippet = TLibraryTree::SnippetOf(n);
    ActInsert->setEnabled(snippet && GetActiveEditor());
    ActEditSnippet->setEnabled(snippet);
    ActNewSnippet->setEnabled(n);
    ActDelete->setEnabled(n);
}

// Makes the main tree's current item match a filtered selection, because the edit, new and delete
// steps read Tree's current item. Contents1 goes before the caret and Contents2 after it, and then
// focus returns to the editor.
void TpnLibrary::TreeDblClick()
{
    QTreeWidgetItem *n = SelectedNode();
    if (n && n != Tree->currentItem())
        Tree->setCurrentItem(n);
    TSnippetCollectionItem *s = TLibraryTree::SnippetOf(n);
    TEasyEdit *e = GetActiveEditor();
    if (!s || !e)
        return;
    InsertSnippetPair(*e, s->Contents1, s->Contents2);
    if (PanelWindow)
        PanelWindow->SetEditorFocus();
}

// Case-insensitive substring match on title or call word. The copy is rebuilt from scratch on
// every change. For each match, its folder path is recreated, reusing at each level a copy with
// the same text. For example, filter "tab" matching "Table" in Html/Blocks yields Html, then
// Blocks, then Table. An empty filter shows the main tree again.
void TpnLibrary::edFilterChange()
{
    const QString filter = edFilter->text().toLower();
    FilteredTreeView->clear();
    if (filter.isEmpty()) {
        FilteredTreeView->hide();
        Tree->show();
        UpdateActions();
        return;
    }
    for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
        TSnippetCollectionItem *s = TLibraryTree::SnippetOf(*it);
        if (!s || !(s->Title.toLower().contains(filter) || s->CallWord.toLower().contains(filter)))
            continue;
        QList<QTreeWidgetItem *> path;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            path.prepend(p);
        QTreeWidgetItem *parent = nullptr;
        for (QTreeWidgetItem *src : path) {
            QTreeWidgetItem *found = nullptr;
            const int count = parent ? parent->childCount() : FilteredTreeView->topLevelItemCount();
            for (int i = 0; i < count && !found; ++i) {
                QTreeWidgetItem *c = parent ? parent->child(i) : FilteredTreeView->topLevelItem(i);
                if (c->text(0) == src->text(0))
                    found = c;
            }
            if (!found) {
                found = new QTreeWidgetItem(QStringList(src->text(0)));
                // The folder copy keeps its source folder's address, which SelectedNode needs to
                // find the original.
                found->setData(0, ItemRole, src->data(0, ItemRole));
                found->setData(0, KindRole, 0);
                found->setIcon(0, LibraryIcon(1));
                parent ? parent->addChild(found) : FilteredTreeView->addTopLevelItem(found);
                found->setExpanded(true);
            }
            parent = found;
        }
        if (parent)
            FilteredTreeView->AddSnippetNode(parent, s);
    }
    Tree->hide();
    FilteredTreeView->show();
    UpdateActions();
}

// ---------------------------------------------------------------------------
// Organiser

TfmLibEdit::TfmLibEdit(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmLibEdit"));
    setWindowTitle(QStringLiteral("Library Editor"));
    resize(520, 420);
    Tree = new TLibraryTree(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    // The platform's edit key (F2 on most systems) or the Rename button starts a rename.
    Tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    const auto button = [this](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setAutoDefault(false);
        return b;
    };
    btnNewFolder = button("btnNewFolder", QStringLiteral("New Folder"));
    btnSubfolder = button("btnSubfolder", QStringLiteral("Subfolder"));
    btnNewSnippet = button("btnNewSnippet", QStringLiteral("New Snippet"));
    btnEditSnippet = button("btnEditSnippet", QStringLiteral("Edit Snippet"));
    btnDelete = button("btnDelete", QStringLiteral("Delete"));
    btnRename = button("btnRename", QStringLiteral("Rename"));
    btnUp = button("btnUp", QStringLiteral("\u2191"));
    btnDown = button("btnDown", QStringLiteral("\u2193"));
    btnClose = button("btnClose", QStringLiteral("Close"));
    auto *side = new QVBoxLayout;
    for (QPushButton *b : {btnNewFolder, btnSubfolder, btnNewSnippet, btnEditSnippet, btnDelete, btnRename, btnUp,
                           btnDown})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(btnClose);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(Tree, 1);
    lay->addLayout(side);
    if (Library)
        Tree->LoadLibrary(*Library);
    Tree->OnDrop = [this](QTreeWidgetItem *D, QTreeWidgetItem *T) {
        // Snippets only onto folders; folders onto folders or empty space.
        if (TLibraryTree::SnippetOf(T))
            return;
        if (TLibraryTree::SnippetOf(D) && !T)
            return;
        DropLibraryNode(*Tree, D, T, false);
        UpdateButtons();
    };
    connect(Tree, &QTreeWidget::currentItemChanged, this, &TfmLibEdit::UpdateButtons);
    // Double-clicking a snippet edits it; double-clicking a folder keeps the default expand or
    // collapse.
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *N) {
        if (TLibraryTree::SnippetOf(N)) {
            EditSnippetInTree(*Tree, this);
            RebuildShortcutTable();
        }
    });
    connect(Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *N) {
        // A confirmed rename: a duplicate or empty title is refused.
        QSignalBlocker block(Tree);
        if (TFolderCollectionItem *f = TLibraryTree::FolderOf(N)) {
            RenameFolder(*f, N->text(0));
            N->setText(0, f->Title);
        } else if (TSnippetCollectionItem *s = TLibraryTree::SnippetOf(N)) {
            RenameSnippet(*s, N->text(0));
            N->setText(0, s->Title);
        }
    });
    connect(btnNewFolder, &QPushButton::clicked, this, [this] { AddNewFolder(false); });
    connect(btnSubfolder, &QPushButton::clicked, this, [this] { AddNewFolder(true); });
    connect(btnNewSnippet, &QPushButton::clicked, this, [this] {
        NewSnippetInFolder(*Tree, this, QString());
        RebuildShortcutTable();
    });
    connect(btnEditSnippet, &QPushButton::clicked, this, [this] {
        EditSnippetInTree(*Tree, this);
        RebuildShortcutTable();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        DeleteLibraryNode(*Tree, this);
        RebuildShortcutTable();
        UpdateButtons();
    });
    connect(btnRename, &QPushButton::clicked, this, [this] {
        if (Tree->currentItem())
            Tree->editItem(Tree->currentItem());
    });
    connect(btnUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { Move(1); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    UpdateButtons();
}

// The library is saved once, when the dialog closes, and templates and shortcuts are reloaded from
// it.
TfmLibEdit::~TfmLibEdit()
{
    Tree->SaveExpand();
    LibraryChanged(parentWidget());
}

void TfmLibEdit::UpdateButtons()
{
    QTreeWidgetItem *n = Tree->currentItem();
    const bool folder = TLibraryTree::FolderOf(n);
    const bool snippet = TLibraryTree::SnippetOf(n);
    btnEditSnippet->setEnabled(snippet);
    btnSubfolder->setEnabled(folder);
    btnNewSnippet->setEnabled(folder);
    for (QPushButton *b : {btnDelete, btnUp, btnDown, btnRename})
        b->setEnabled(n);
}

// Sub=false adds a sibling of the current folder, or of the folder holding the current snippet;
// with a current snippet in A/B, the new folder goes into A. Sub=true adds inside that folder and
// needs one. With nothing selected, the folder goes to the top level.
void TfmLibEdit::AddNewFolder(bool Sub)
{
    if (!Library)
        return;
    QTreeWidgetItem *refNode = nullptr;
    TFolderCollectionItem *ref = TargetFolder(Tree->currentItem(), &refNode);
    if (!Sub && refNode) {
        refNode = refNode->parent();
        ref = TLibraryTree::FolderOf(refNode);
    }
    if (Sub && !ref)
        return;
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QStringLiteral("New Folder"), QStringLiteral("Enter Folder Name:"),
                              QLineEdit::Normal, QString(), &ok);
    // Cancel, or a name that is empty once StripPathDelimiters has run, adds nothing.
    if (!ok || StripPathDelimiters(name).isEmpty())
        return;
    TFolderCollection &into = ref ? *ref->SubFolders : Library->Folders();
    TFolderCollectionItem *f = into.AddFolder(name);
    if (!f)
        return;
    // The new node goes after the existing subfolders, before the snippets; at top level it is
    // appended.
    int at = -1;
    if (refNode) {
        at = 0;
        while (at < refNode->childCount() && TLibraryTree::FolderOf(refNode->child(at)))
            ++at;
    }
    QTreeWidgetItem *n = Tree->AddFolderNode(refNode, f, at);
    if (refNode)
        refNode->setExpanded(true);
    Tree->setCurrentItem(n);
}

// The item is moved in its collection first. Only if MoveItemBy accepts is its node moved by the
// same Delta among its siblings, keeping its expanded state.
void TfmLibEdit::Move(int Delta)
{
    QTreeWidgetItem *n = Tree->currentItem();
    if (!n)
        return;
    TXMLCollectionItem *item = TLibraryTree::FolderOf(n) ? static_cast<TXMLCollectionItem *>(TLibraryTree::FolderOf(n))
                                                         : TLibraryTree::SnippetOf(n);
    if (!item || !MoveItemBy(*item, Delta))
        return;
    QTreeWidgetItem *p = n->parent();
    const bool expanded = n->isExpanded();
    const int i = p ? p->indexOfChild(n) : Tree->indexOfTopLevelItem(n);
    p ? p->takeChild(i) : Tree->takeTopLevelItem(i);
    p ? p->insertChild(i + Delta, n) : Tree->insertTopLevelItem(i + Delta, n);
    n->setExpanded(expanded);
    Tree->setCurrentItem(n);
}

// Saves the panel's expansion first so the dialog opens the same folders. The dialog lives in its
// own scope so its destructor, which saves and reloads, runs before the panel refreshes.
void EditLibrary(QWidget *Owner)
{
    if (PanelInstance && PanelInstance->isVisible())
        PanelInstance->Tree->SaveExpand();
    {
        TfmLibEdit dlg(Owner);
        dlg.exec();
    }
    if (PanelInstance)
        PanelInstance->RefreshLibrary();
}

// ---------------------------------------------------------------------------
// Structures

TfmStructures::TfmStructures(QWidget *Owner, TCodeCollection &Collection) : QDialog(Owner), CT(Collection)
{
    setObjectName(QStringLiteral("fmStructures"));
    setWindowTitle(Collection.Title() + QStringLiteral(" Snippets"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    lbItems = new QListWidget(this);
    lbItems->setObjectName(QStringLiteral("lbItems"));
    const auto button = [this](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("&Add..."));
    btnEdit = button("btnEdit", QStringLiteral("&Edit..."));
    btnDelete = button("btnDelete", QStringLiteral("&Delete"));
    btnUp = button("btnUp", QStringLiteral("\u2191"));
    btnDown = button("btnDown", QStringLiteral("\u2193"));
    btnClose = button("btnClose", QStringLiteral("Close"));
    auto *side = new QVBoxLayout;
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, btnUp, btnDown})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(btnClose);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(lbItems, 1);
    lay->addLayout(side);
    connect(btnAdd, &QPushButton::clicked, this, &TfmStructures::Add);
    connect(btnEdit, &QPushButton::clicked, this, &TfmStructures::Edit);
    connect(lbItems, &QListWidget::itemDoubleClicked, this, &TfmStructures::Edit);
    connect(btnDelete, &QPushButton::clicked, this, &TfmStructures::Delete);
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveBy(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveBy(1); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lbItems, &QListWidget::currentRowChanged, this, &TfmStructures::UpdateButtons);
    lbItems->installEventFilter(this);
    Reload(-1);
}

// Delete with no modifiers removes the current item without asking.
bool TfmStructures::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == lbItems && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete
        && static_cast<QKeyEvent *>(Event)->modifiers() == Qt::NoModifier) {
        Delete();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Rebuilds the list from the collection and selects row Select; -1 selects none.
void TfmStructures::Reload(int Select)
{
    lbItems->clear();
    lbItems->addItems(CT.ListItems());
    lbItems->setCurrentRow(Select);
    UpdateButtons();
}

void TfmStructures::UpdateButtons()
{
    const bool sel = lbItems->currentRow() >= 0;
    for (QPushButton *b : {btnEdit, btnDelete, btnUp, btnDown})
        b->setEnabled(sel);
}

void TfmStructures::Add()
{
    QString title, before, call, after;
    int key = 0;
    if (!EditStructureItem(this, title, before, key, call, after))
        return;
    // The new item goes last, and Reload selects it.
    CT.AddItem(title, before, after, key, call);
    Reload(CT.Count() - 1);
    RebuildShortcutTable();
}

// Edits the item in place and reselects it by index; focus returns to the list whether or not the
// dialog was accepted.
void TfmStructures::Edit()
{
    TCodeCollectionItem *item = CT.GetItem(lbItems->currentRow());
    if (!item)
        return;
    QString title = item->Title, before = item->Code1, call = item->CallWord, after = item->Code2;
    int key = item->ShCut;
    if (EditStructureItem(this, title, before, key, call, after)) {
        item->Title = title;
        item->Code1 = before;
        item->Code2 = after;
        item->ShCut = key;
        item->CallWord = call;
        Reload(item->Index());
        RebuildShortcutTable();
    }
    lbItems->setFocus();
}

void TfmStructures::Delete()
{
    const int row = lbItems->currentRow();
    if (!CT.GetItem(row))
        return;
    CT.Delete(row);
    // Keeps the same row, or moves to the new last row. With 3 items, deleting row 2 selects row
    // 1; deleting the only item selects none (-1).
    Reload(row < CT.Count() ? row : CT.Count() - 1);
    RebuildShortcutTable();
}

// Reselects the item at its new index after a move.
void TfmStructures::MoveBy(int Delta)
{
    TCodeCollectionItem *item = CT.GetItem(lbItems->currentRow());
    if (item && MoveItemBy(*item, Delta))
        Reload(item->Index());
}

// The dialog is closed before the collection is saved; a save error is shown, and the templates
// are reloaded.
void EditStructures(QWidget *Owner, TCodeCollection &Collection)
{
    {
        TfmStructures dlg(Owner, Collection);
        dlg.exec();
    }
    QString error;
    if (!Collection.Save(&error))
        ShowError(Owner, error);
    LoadCodeTemplates(nullptr);
}

// ---------------------------------------------------------------------------
// Wiring

static void ShowLibraryPanel(TQuarnfold &Window)
{
    QDockWidget *dock = Window.DockByName(QStringLiteral("dockPanelLibrary"));
    if (!dock || PanelInstance)
        return;
    auto *panel = new TpnLibrary(dock);
    delete dock->widget();
    dock->setWidget(panel);
}

void BindLibraryCommands(TDataActions &Actions, TQuarnfold &Window)
{
    PanelWindow = &Window;
    TQuarnfold *W = &Window;
    // All three stores live under SettingsFolder.
    Library = std::make_unique<TSnippetLibrary>(SettingsFolder + QStringLiteral("library.xml"));
    JsCollection = std::make_unique<TCodeCollection>(SettingsFolder + QStringLiteral("snippets/js.xml"),
                                                     QStringLiteral("JavaScript"));
    PhpCollection = std::make_unique<TCodeCollection>(SettingsFolder + QStringLiteral("snippets/php.xml"),
                                                      QStringLiteral("PHP"));
    if (!Library->LoadMessage().isEmpty()) {
        const QString message = Library->LoadMessage();
        // Queued, so the load warning appears only once control is back in the event loop.
        QMetaObject::invokeMethod(W, [W, message] { QMessageBox::warning(W, QStringLiteral("Library"), message); },
                                  Qt::QueuedConnection);
    }

    // Each prompt in the text asks the user for a value. Cancelling any prompt makes the hook
    // return false.
    ExpandSnippetPromptsHook = [](QString &Text) {
        bool cancelled = false;
        Text = ExpandSnippetPrompts(
            Text,
            [](const QString &Prompt, const QString &Default, QString &Answer) {
                bool ok = false;
                const QString a = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Enter Value"),
                                                        Prompt, QLineEdit::Normal, Default, &ok);
                if (ok)
                    Answer = a;
                return ok;
            },
            cancelled);
        return !cancelled;
    };
    // Library snippets come first, then JavaScript items, then PHP items.
    TemplateSnippetsHook = [] {
        QList<TTemplateSnippet> out;
        if (Library)
            for (TSnippetCollectionItem *s : Library->GetTemplateSnippets())
                out.append({s->CallWord, s->Title, s->Contents1, s->Contents2});
        for (TCodeCollection *c : {JsCollection.get(), PhpCollection.get()})
            if (c)
                for (TCodeCollectionItem *i : c->GetTemplateSnippets())
                    out.append({i->CallWord, i->Title, i->Code1, i->Code2});
        return out;
    };
    // Lists only items with a non-zero key. The link is the item's address, which InsertStructure
    // casts back to TCodeCollectionItem; LibraryItems links are TSnippetCollectionItem addresses
    // for InsertLibraryItem.
    const auto keyed = [](TCodeCollection *C) {
        QList<TKBShortcutItem> out;
        if (C)
            for (int i = 0; i < C->Count(); ++i)
                if (C->At(i)->ShCut != 0)
                    out.append({C->At(i)->Title, C->At(i)->ShCut, C->At(i)});
        return out;
    };
    KeyboardHooks.JavaScriptStructures = [keyed] { return keyed(JsCollection.get()); };
    KeyboardHooks.PhpStructures = [keyed] { return keyed(PhpCollection.get()); };
    KeyboardHooks.LibraryItems = [] {
        QList<TKBShortcutItem> out;
        if (Library)
            for (TSnippetCollectionItem *s : Library->AllSnippets())
                if (s->ShCut != 0)
                    out.append({s->Title, s->ShCut, s});
        return out;
    };
    KeyboardHooks.InsertStructure = [](const void *Link) {
        TEasyEdit *e = GetActiveEditor();
        if (!e || !Link)
            return false;
        const auto *item = static_cast<const TCodeCollectionItem *>(Link);
        InsertSnippetPair(*e, item->Code1, item->Code2);
        return true;
    };
    KeyboardHooks.InsertLibraryItem = [](const void *Link) {
        TEasyEdit *e = GetActiveEditor();
        if (!e || !Link)
            return false;
        const auto *s = static_cast<const TSnippetCollectionItem *>(Link);
        InsertSnippetPair(*e, s->Contents1, s->Contents2);
        return true;
    };
    // Run after the keyboard hooks are set, since it reads through them.
    RebuildShortcutTable();

    // The panel is made the first time its dock shows.
    if (QDockWidget *dock = Window.DockByName(QStringLiteral("dockPanelLibrary"))) {
        // Each time the dock becomes visible, the panel is made if needed and reloaded from the
        // library.
        QObject::connect(dock, &QDockWidget::visibilityChanged, W, [W](bool Visible) {
            if (Visible) {
                ShowLibraryPanel(*W);
                if (PanelInstance)
                    PanelInstance->RefreshLibrary();
            }
        });
        if (dock->isVisible())
            ShowLibraryPanel(Window);
    }
    Actions.Bind(QStringLiteral("ActLibEdit"), [W](TAction &) { EditLibrary(W); });
    // Focuses the panel only when the ActLibrary toggle is checked and the panel is visible,
    // choosing whichever tree is shown.
    Actions.Bind(QStringLiteral("ActLibraryFocus"), [&Actions](TAction &) {
        TAction *a = Actions.FindAction(QStringLiteral("ActLibrary"));
        if (a && a->Checked() && PanelInstance && PanelInstance->isVisible())
            (PanelInstance->Tree->isVisible() ? PanelInstance->Tree : PanelInstance->FilteredTreeView)->setFocus();
    });
    Actions.Bind(QStringLiteral("ActJavaScriptSnippets"), [W](TAction &) {
        if (JsCollection)
            EditStructures(W, *JsCollection);
    });
    Actions.Bind(QStringLiteral("ActPHPSnippets"), [W](TAction &) {
        if (PhpCollection)
            EditStructures(W, *PhpCollection);
    });
    for (const auto &[list, collection] : {std::pair{QStringLiteral("ListJSSnippets"), &JsCollection},
                                           std::pair{QStringLiteral("ListPHPSnippets"), &PhpCollection}}) {
        TQuarnfold::TListSource source;
        // Each closure holds a pointer to the owning pointer, so the list reads empty once the
        // collection has been freed.
        source.Entries = [collection] { return *collection ? (*collection)->ListItems() : QStringList(); };
        // Plain entries: nothing is ever checked in these lists.
        source.Click = [collection](int Index) {
            TCodeCollectionItem *item = *collection ? (*collection)->GetItem(Index) : nullptr;
            if (item)
                InsertSnippetPair(item->Code1, item->Code2);
        };
        Window.SetListSource(list, source);
    }

    // A snippet dragged onto an editor is inserted there.
    PanelDragDropHook = [previous = PanelDragDropHook](const QMimeData *Data, QObject *Source, bool Drop,
                                                       TChildForm *Form) {
        if (Data && Data->hasFormat(TLibraryTree::MimeType) && PanelInstance
            && (Source == PanelInstance->Tree || Source == PanelInstance->FilteredTreeView)) {
            if (Drop)
                PanelInstance->TreeDblClick();
            return true;
        }
        return previous ? previous(Data, Source, Drop, Form) : false;
    };

    // The structures are written, and the library freed, with the main window.
    QObject::connect(&Window, &QObject::destroyed, [] {
        // The window's children, the panel among them, may still stand: the
        // folders it shows open are kept with the library.
        if (PanelInstance && Library)
            PanelInstance->Tree->SaveExpand();
        // Each collection is saved and then freed; the save result is not checked here.
        for (std::unique_ptr<TCodeCollection> *c : {&JsCollection, &PhpCollection})
            if (*c) {
                (*c)->Save();
                c->reset();
            }
        if (Library) {
            Library->SaveToFile();
            Library.reset();
        }
        // The hooks are cleared so that no later call reaches the freed objects.
        ExpandSnippetPromptsHook = nullptr;
        TemplateSnippetsHook = nullptr;
        KeyboardHooks.JavaScriptStructures = nullptr;
        KeyboardHooks.PhpStructures = nullptr;
        KeyboardHooks.LibraryItems = nullptr;
        KeyboardHooks.InsertStructure = nullptr;
        KeyboardHooks.InsertLibraryItem = nullptr;
    });
}
