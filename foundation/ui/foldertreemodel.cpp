/*
 * Lists the file system from "/" as a lazily read tree for Qt views. FTop is a hidden top node
 * whose single child is the "/" node; an invalid index stands for FTop, and every other index
 * carries its TNode pointer. A folder is read on a worker thread when a view fetches its rows or
 * the watcher reports a change, and Answered merges the answer into the existing children with row
 * inserts, removals and updates, so views keep their items. Answers find their node again by path
 * and reading number, so a node removed or renamed meanwhile drops a stale answer. Changes during
 * a reading bring one follow-up reading after FollowUpMs; FPending counts readings and follow-ups
 * still to come.
 */
#include "foldertreemodel.h"

#include "filenames.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TEntry = TFolderListModel::TEntry;

// Avoids a double slash under the root: Joined("/", "usr") gives "/usr", Joined("/usr", "lib")
// gives "/usr/lib".
QString Joined(const QString &Folder, const QString &Name)
{
    return Folder.endsWith(u'/') ? Folder + Name : Folder + u'/' + Name;
}

// The one order of every children vector: folders first, then by name, ascending. RowFor's binary
// search and Apply's merge both rely on children staying sorted by it.
bool Before(const TEntry &A, const TEntry &B)
{
    return TFolderListModel::EntryBefore(A, B, TFolderListModel::ColName, Qt::AscendingOrder);
}

// What the system says of Path, as an entry named Name.
bool ReadEntry(const QString &Path, const QString &Name, TEntry &Entry)
{
    // The entry counts when FileFacts finds the path or lstat on its raw bytes succeeds; otherwise
    // false is returned and Entry is left untouched. Size stays 0 for anything that is not a plain
    // file.
    const TFileFacts facts = FileFacts(Path);
    struct stat st;
    const QByteArray bytes = FileNameBytes(Path);
    if (!facts.Exists && ::lstat(bytes.constData(), &st) != 0)
        return false;
    Entry.Name = Name;
    Entry.Folder = facts.IsFolder;
    Entry.Size = facts.IsFile ? facts.Size : 0;
    Entry.Modified = QDateTime::fromMSecsSinceEpoch(facts.ModifiedMs);
    return true;
}

} // namespace

// FTop->Read is true so fetchMore never reads the hidden top. A change report is acted on only for
// a node already read; a folder not yet read is read in full when expanded anyway.
TFolderTreeModel::TFolderTreeModel(QObject *Parent) : QAbstractItemModel(Parent), FTop(std::make_unique<TNode>())
{
    auto root = std::make_unique<TNode>();
    root->Entry.Name = QStringLiteral("/");
    root->Entry.Folder = true;
    root->Parent = FTop.get();
    FTop->Children.push_back(std::move(root));
    FTop->Read = true;
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &Path) {
        if (TNode *n = FindNode(Path); n && n->Read)
            ReadAgainSoon(n);
    });
}

TFolderTreeModel::~TFolderTreeModel() = default;

// An invalid index maps to FTop, so index(0, 0) of the invalid parent is the "/" row.
TFolderTreeModel::TNode *TFolderTreeModel::NodeOf(const QModelIndex &Index) const
{
    return Index.isValid() ? static_cast<TNode *>(Index.internalPointer()) : FTop.get();
}

// Linear search among the siblings, so the cost grows with the folder's size; -1 when Node is not
// among them.
int TFolderTreeModel::RowOf(const TNode *Node) const
{
    const auto &siblings = Node->Parent->Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == Node)
            return int(i);
    return -1;
}

// The inverse of NodeOf: null and FTop give the invalid index.
QModelIndex TFolderTreeModel::IndexOfNode(const TNode *Node) const
{
    if (!Node || Node == FTop.get())
        return {};
    return createIndex(RowOf(Node), 0, const_cast<TNode *>(Node));
}

// Built recursively from the root: the "/" node gives "/", its child "usr" gives "/usr", and that
// node's child "lib" gives "/usr/lib".
QString TFolderTreeModel::PathOf(const TNode *Node) const
{
    if (!Node || Node == FTop.get())
        return {};
    if (Node->Parent == FTop.get())
        return QStringLiteral("/");
    return Joined(PathOf(Node->Parent), Node->Entry.Name);
}

// Walks only rows already listed, matching each part exactly, with no meaning for "." or "..".
// Empty parts are skipped, so "//usr/" finds the same node as "/usr"; "/" gives the root node.
// Null as soon as a part is not listed.
TFolderTreeModel::TNode *TFolderTreeModel::FindNode(const QString &Path) const
{
    if (!Path.startsWith(u'/'))
        return nullptr;
    TNode *node = FTop->Children.front().get();
    for (const QString &part : Path.split(u'/', Qt::SkipEmptyParts)) {
        TNode *next = nullptr;
        for (const auto &c : node->Children)
            if (c->Entry.Name == part) {
                next = c.get();
                break;
            }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

// Binary search over the sorted children: the first position whose entry is not before Entry, i.e.
// where Entry is inserted to keep the order.
int TFolderTreeModel::RowFor(const TNode *Parent, const TEntry &Entry) const
{
    const auto at = std::lower_bound(Parent->Children.cbegin(), Parent->Children.cend(), Entry,
                                     [](const std::unique_ptr<TNode> &A, const TEntry &B) { return Before(A->Entry, B); });
    return int(at - Parent->Children.cbegin());
}

// The new node is owned by Parent's children; the returned pointer stays valid until that row is
// removed.
TFolderTreeModel::TNode *TFolderTreeModel::Insert(TNode *Parent, const TEntry &Entry)
{
    const int row = RowFor(Parent, Entry);
    auto node = std::make_unique<TNode>();
    node->Entry = Entry;
    node->Parent = Parent;
    TNode *made = node.get();
    beginInsertRows(IndexOfNode(Parent), row, row);
    Parent->Children.insert(Parent->Children.begin() + row, std::move(node));
    endInsertRows();
    return made;
}

// Leading-dot names only with FShowHidden; files only with FShowFiles, folders always.
bool TFolderTreeModel::Shown(const TEntry &Entry) const
{
    if (!FShowHidden && Entry.Name.startsWith(u'.'))
        return false;
    return FShowFiles || Entry.Folder;
}

// Unlike FindNode, "." is skipped and ".." steps up (staying at "/"), and a part not listed yet is
// looked up on disk and given its row at once. Thus "/usr/../etc/hosts" gives the row of
// /etc/hosts even before /etc has been read. The model changes here, so views see row inserts.
QModelIndex TFolderTreeModel::IndexOf(const QString &Path)
{
    if (!Path.startsWith(u'/'))
        return {};
    TNode *node = FTop->Children.front().get();
    QString path = QStringLiteral("/");
    for (const QString &part : Path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (node->Parent != FTop.get())
                node = node->Parent;
            path = PathOf(node);
            continue;
        }
        path = Joined(path, part);
        TNode *next = nullptr;
        for (const auto &c : node->Children)
            if (c->Entry.Name == part) {
                next = c.get();
                break;
            }
        if (!next) {
            // A folder not read yet (or read before the entry came): the
            // entry's row is made now, the folder's reading keeps it.
            TEntry entry;
            // Fails when the current node is a file or the system knows no such entry.
            if (!node->Entry.Folder || !ReadEntry(path, part, entry))
                return {};
            next = Insert(node, entry);
        }
        node = next;
    }
    return IndexOfNode(node);
}

QString TFolderTreeModel::FilePath(const QModelIndex &Index) const
{
    return Index.isValid() ? PathOf(NodeOf(Index)) : QString();
}

bool TFolderTreeModel::IsFolder(const QModelIndex &Index) const
{
    return Index.isValid() && NodeOf(Index)->Entry.Folder;
}

void TFolderTreeModel::Read(TNode *Node)
{
    // One reading of a folder at a time; the node is found again by its name
    // when the answer comes, as it may have gone in the meantime.
    const quint64 reading = ++FReadings;
    // The stamp marks this reading as the node's newest; a later Read on the same node replaces
    // it, and Answered then ignores the older answer.
    Node->Reading = reading;
    Node->Again = false;
    const QString folder = PathOf(Node);
    // Captured so Answered can tell whether the hidden choice changed while the worker read.
    const bool hidden = FShowHidden;
    ++FPending;
    auto promise = std::make_shared<QPromise<QList<TEntry>>>();
    auto *watcher = new QFutureWatcher<QList<TEntry>>(this);
    // Runs on the model's thread. A future with no result only clears the node's stamp, if still
    // its own, so the folder can be fetched again.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, reading, folder, hidden] {
        watcher->deleteLater();
        --FPending;
        if (watcher->future().resultCount() > 0) {
            Answered(folder, reading, hidden, watcher->future().result());
        } else if (TNode *node = FindNode(folder); node && node->Reading == reading) {
            node->Reading = 0;
        }
    });
    watcher->setFuture(promise->future());
    // The worker gets copies of the path and flag only, never a node pointer, since nodes can go
    // while it reads.
    QThreadPool::globalInstance()->start([promise, folder, hidden] {
        promise->start();
        promise->addResult(TFolderListModel::ReadFolder(folder, hidden));
        promise->finish();
    });
}

void TFolderTreeModel::Answered(const QString &Folder, quint64 Reading, bool Hidden, QList<TEntry> Now)
{
    TNode *node = FindNode(Folder);
    if (!node || node->Reading != Reading)
        return; // the folder went (or came anew) meanwhile
    node->Reading = 0;
    // Shown filters hidden names out but cannot add ones that were never read, so the answer is
    // dropped for a fresh reading.
    if (Hidden != FShowHidden) {
        // Read under the former choice of hidden entries: read again.
        Read(node);
        return;
    }
    // The answer is newer than the rows, whatever changed since it was
    // asked for: it is merged, and those changes bring one more reading.
    const bool first = !node->Read;
    Apply(node, std::move(Now));
    // A path with stray bytes is not given to the watcher, so such a folder follows the disk only
    // through Refresh or another reading.
    if (!HoldsRawBytes(Folder))
        FWatcher.addPath(Folder);
    // At most one follow-up timer per node; FPending counts it until it fires, even if the node is
    // gone by then.
    if (node->Again && !node->FollowUp) {
        node->FollowUp = true;
        ++FPending;
        QTimer::singleShot(FollowUpMs, this, [this, Folder] {
            --FPending;
            TNode *n = FindNode(Folder);
            if (!n)
                return;
            n->FollowUp = false;
            if (n->Reading == 0) // else a reading begun after the change covers it
                Read(n);
        });
    }
    // first tells listeners whether this was the node's first reading.
    emit FolderLoaded(Folder, first);
}

// While a reading is out, only Again is set, and Answered then arranges the follow-up. While a
// follow-up is due, nothing happens because it will read. Otherwise the folder is read now.
void TFolderTreeModel::ReadAgainSoon(TNode *Node)
{
    if (Node->Reading != 0)
        Node->Again = true;
    else if (!Node->FollowUp)
        Read(Node);
}

// Merges Now into Node's children in three steps: filter and sort, then update or remove existing
// rows, then insert the new ones.
void TFolderTreeModel::Apply(TNode *Node, QList<TEntry> Now)
{
    const bool first = !Node->Read;
    Node->Read = true;
    QList<TEntry> shown;
    shown.reserve(Now.size());
    for (TEntry &e : Now)
        if (Shown(e))
            shown.append(std::move(e));
    std::stable_sort(shown.begin(), shown.end(), Before);
    // Name to position in shown, so each existing row finds its fresh entry in constant time.
    QHash<QString, qsizetype> fresh;
    for (qsizetype i = 0; i < shown.size(); ++i)
        fresh.insert(shown[i].Name, i);
    const QModelIndex parent = IndexOfNode(Node);
    // Entries gone (or no longer shown) leave with their rows below them;
    // an entry that turned from file into folder or back is made anew.
    for (int row = int(Node->Children.size()) - 1; row >= 0; --row) {
        const auto at = fresh.constFind(Node->Children[size_t(row)]->Entry.Name);
        if (at == fresh.cend() || shown[*at].Folder != Node->Children[size_t(row)]->Entry.Folder) {
            beginRemoveRows(parent, row, row);
            Node->Children.erase(Node->Children.begin() + row);
            endRemoveRows();
        } else {
            TEntry &e = Node->Children[size_t(row)]->Entry;
            // Only a change of size or time replaces the entry and signals it; an unchanged entry
            // signals nothing.
            if (e.Size != shown[*at].Size || e.Modified != shown[*at].Modified) {
                e = shown[*at];
                const QModelIndex i = index(row, 0, parent);
                emit dataChanged(i, i);
            }
        }
    }
    QSet<QString> kept;
    for (const auto &c : Node->Children)
        kept.insert(c->Entry.Name);
    // The new entries come in runs, each between two kept rows, so that a
    // large folder read for the first time comes in one step.
    QList<TEntry> added;
    for (TEntry &e : shown)
        if (!kept.contains(e.Name))
            added.append(std::move(e));
    // Merges the sorted added list between the kept rows. Example: kept [b, d], added [a, c, e]: a
    // goes in before b at row 0, c before d at row 2, and e as one run at the end, giving a b c d
    // e. A kept row with nothing before it is just passed.
    qsizetype next = 0;
    size_t row = 0; // the first kept row not passed yet
    while (next < added.size()) {
        qsizetype end = next;
        if (row == Node->Children.size())
            end = added.size();
        else
            while (end < added.size() && Before(added[end], Node->Children[row]->Entry))
                ++end;
        if (end > next) {
            beginInsertRows(parent, int(row), int(row + size_t(end - next) - 1));
            std::vector<std::unique_ptr<TNode>> run;
            for (qsizetype k = next; k < end; ++k) {
                auto n = std::make_unique<TNode>();
                n->Entry = std::move(added[k]);
                n->Parent = Node;
                run.push_back(std::move(n));
            }
            Node->Children.insert(Node->Children.begin() + qsizetype(row), std::make_move_iterator(run.begin()),
                                  std::make_move_iterator(run.end()));
            endInsertRows();
            row += size_t(end - next);
            next = end;
        }
        ++row; // past the kept row
    }
    if (first && Node->Children.empty()) {
        // No rows after all: the expander goes.
        emit dataChanged(parent, parent);
    }
}

// Reads again every folder already read, down the whole listed subtree; unread folders wait for
// fetchMore.
void TFolderTreeModel::ReadAgain(TNode *Node)
{
    if (Node->Read)
        ReadAgainSoon(Node);
    for (const auto &c : Node->Children)
        if (c->Entry.Folder)
            ReadAgain(c.get());
}

void TFolderTreeModel::SetShowFiles(bool Show)
{
    if (Show == FShowFiles)
        return;
    FShowFiles = Show;
    Refresh();
}

void TFolderTreeModel::SetShowHidden(bool Show)
{
    if (Show == FShowHidden)
        return;
    FShowHidden = Show;
    Refresh();
}

// Readings take the current FShowFiles and FShowHidden, so a changed choice reaches every listed
// folder.
void TFolderTreeModel::Refresh() { ReadAgain(FTop->Children.front().get()); }

// Only under a listed folder, with a single plain name. mkdir fails on an existing name, so
// nothing is made twice.
QModelIndex TFolderTreeModel::MakeFolder(const QModelIndex &Parent, const QString &Name)
{
    TNode *parent = NodeOf(Parent);
    if (FReadOnly || !Parent.isValid() || !parent->Entry.Folder || Name.isEmpty() || Name.contains(u'/')
        || Name == u"." || Name == u"..")
        return {};
    const QString path = Joined(PathOf(parent), Name);
    TEntry made;
    if (::mkdir(FileNameBytes(path).constData(), 0777) != 0 || !ReadEntry(path, Name, made))
        return {};
    // A row of that name may still be listed from an earlier reading; it is returned instead of a
    // second row.
    for (const auto &c : parent->Children)
        if (c->Entry.Name == Name)
            return IndexOfNode(c.get());
    return IndexOfNode(Insert(parent, made));
}

// Single column; the child's node pointer becomes the index's internal pointer.
QModelIndex TFolderTreeModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    const TNode *parent = NodeOf(Parent);
    if (Row < 0 || Column != 0 || size_t(Row) >= parent->Children.size())
        return {};
    return createIndex(Row, Column, parent->Children[size_t(Row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex &Child) const
{
    if (!Child.isValid())
        return {};
    return IndexOfNode(NodeOf(Child)->Parent);
}

// Only column 0 has rows, as Qt's tree views expect.
int TFolderTreeModel::rowCount(const QModelIndex &Parent) const
{
    if (Parent.column() > 0)
        return 0;
    return int(NodeOf(Parent)->Children.size());
}

int TFolderTreeModel::columnCount(const QModelIndex &) const { return 1; }

// The hidden top always has the "/" row.
bool TFolderTreeModel::hasChildren(const QModelIndex &Parent) const
{
    const TNode *n = NodeOf(Parent);
    if (n == FTop.get())
        return true;
    // A folder not read yet may have rows: its expander shows until then.
    return n->Entry.Folder && (!n->Read || !n->Children.empty());
}

// Only a folder never read and with no reading out; this keeps a view's repeated asks from
// starting a second reading.
bool TFolderTreeModel::canFetchMore(const QModelIndex &Parent) const
{
    const TNode *n = NodeOf(Parent);
    return n != FTop.get() && n->Entry.Folder && !n->Read && n->Reading == 0;
}

void TFolderTreeModel::fetchMore(const QModelIndex &Parent)
{
    if (canFetchMore(Parent))
        Read(NodeOf(Parent));
}

// Names are shown readable, with U+FFFD for stray bytes; the tool tip shows the full path the same
// way.
QVariant TFolderTreeModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid())
        return {};
    const TNode *n = NodeOf(Index);
    const TEntry &e = n->Entry;
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return ReadableFileName(e.Name);
    case Qt::ToolTipRole:
        return ReadableFileName(PathOf(n));
    case Qt::DecorationRole: {
        // The "/" row is the only child of the hidden top.
        if (n->Parent == FTop.get())
            return FIcons.icon(QAbstractFileIconProvider::Drive);
        if (e.Folder)
            return FIcons.icon(QAbstractFileIconProvider::Folder);
        const QString path = PathOf(n);
        if (!HoldsRawBytes(path))
            return FIcons.icon(QFileInfo(path));
        // Qt's file classes cannot read the name: the icon goes by the
        // extension, which its stray bytes do not change.
        const QIcon byType = QIcon::fromTheme(
            QMimeDatabase().mimeTypeForFile(ReadableFileName(e.Name), QMimeDatabase::MatchExtension).iconName());
        return byType.isNull() ? FIcons.icon(QAbstractFileIconProvider::File) : byType;
    }
    default:
        return {};
    }
}

// Every row can be dragged; files tell views they have no children; "/" is never editable.
Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    const TNode *n = NodeOf(Index);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (!n->Entry.Folder)
        f |= Qt::ItemNeverHasChildren;
    if (!FReadOnly && n->Parent != FTop.get())
        f |= Qt::ItemIsEditable;
    return f;
}

// Renames on disk first, then moves the row to its sorted place.
bool TFolderTreeModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (FReadOnly || Role != Qt::EditRole || !Index.isValid())
        return false;
    TNode *n = NodeOf(Index);
    if (n->Parent == FTop.get())
        return false;
    const QString name = Value.toString();
    // Comparing against the readable form means an unchanged edit of a name with stray bytes keeps
    // its real bytes.
    if (name == ReadableFileName(n->Entry.Name))
        return true; // left as it was
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return false;
    const QString folder = PathOf(n->Parent);
    const QByteArray from = FileNameBytes(Joined(folder, n->Entry.Name));
    const QByteArray to = FileNameBytes(Joined(folder, name));
    // Never over another entry.
    struct stat st;
    // lstat also finds a dangling link under the new name, since it does not follow the final
    // link.
    if (::lstat(to.constData(), &st) == 0 || ::rename(from.constData(), to.constData()) != 0)
        return false;
    // The entry (with the rows read below it) takes its new name and place.
    TNode *parent = n->Parent;
    const int from_row = Index.row();
    TEntry renamed = n->Entry;
    renamed.Name = name;
    // Found while the node still sits at from_row, among children that are still sorted.
    int to_row = RowFor(parent, renamed);
    const QModelIndex p = IndexOfNode(parent);
    // Qt refuses a move to from_row or from_row + 1, as the row would stay where it is, so the row
    // is renamed in place instead. Example: from_row 2, to_row 5: the move is announced to 5, and
    // after the erase the node goes in at 4.
    if (to_row != from_row && to_row != from_row + 1) {
        beginMoveRows(p, from_row, from_row, p, to_row);
        std::unique_ptr<TNode> taken = std::move(parent->Children[size_t(from_row)]);
        parent->Children.erase(parent->Children.begin() + from_row);
        if (to_row > from_row)
            --to_row;
        taken->Entry.Name = name;
        parent->Children.insert(parent->Children.begin() + to_row, std::move(taken));
        endMoveRows();
    } else {
        n->Entry.Name = name;
        emit dataChanged(Index, Index);
    }
    ReadUnderNewName(n);
    return true;
}

// Descendants are walked too, since their paths changed with Node's. A stale answer no longer
// finds its node by the former path, and the new stamp rules out the rest.
void TFolderTreeModel::ReadUnderNewName(TNode *Node)
{
    // Answers come back by the folder's name: what was on its way (or due)
    // under the former name is read again under the new one.
    if (Node->Reading != 0 || Node->FollowUp) {
        // Cleared so the node can be read again at once; a timer still due searches under the
        // former path.
        Node->FollowUp = false;
        Read(Node);
    }
    for (const auto &c : Node->Children)
        ReadUnderNewName(c.get());
}
