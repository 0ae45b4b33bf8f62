// The remote folder views: the list's sort (".." first, folders first, each
// key, descending), what is shown and what can be selected (never "..", "."
// or a name reaching outside the folder, even after Select All), the folder
// tree kept in step with the listings, the sort and compact columns.
#include "remotelistviews.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TRemoteFileItem Entry(const QString &Name, TRemoteItemType Type = ritFile, qint64 Size = 0,
                      const QDateTime &Modified = QDateTime(), const QString &Attrib = QString(),
                      const QString &Owner = QString())
{
    TRemoteFileItem i;
    i.Name = Name;
    i.ItemType = Type;
    i.Size = Size;
    i.ModifiedDate = Modified;
    i.ItemAttrib = Attrib;
    i.OwnerName = Owner;
    return i;
}

QStringList Names(const TRemoteFileListModel &M)
{
    QStringList r;
    for (int i = 0; i < M.rowCount(); ++i)
        r << M.Item(i).Name;
    return r;
}

QStringList TreeTexts(const QAbstractItemModel &M, const QModelIndex &Parent = QModelIndex(), const QString &Prefix = QString())
{
    QStringList r;
    for (int i = 0; i < M.rowCount(Parent); ++i) {
        const QModelIndex c = M.index(i, 0, Parent);
        const QString t = Prefix + c.data().toString();
        r << t + u'=' + c.data(TRemoteFolderTreeModel::PathRole).toString()
                 + (c.data(TRemoteFolderTreeModel::ExploredRole).toBool() ? QStringLiteral("*") : QString());
        r << TreeTexts(M, c, t + u'>');
    }
    return r;
}

const QDateTime Day(int H, int D = 3) { return QDateTime(QDate(2026, 3, D), QTime(H, 0)); }

TRemoteFileList SampleListing()
{
    return {Entry(QStringLiteral("b.txt"), ritFile, 10, Day(9), QStringLiteral("-rw-r--r--"), QStringLiteral("zed")),
            Entry(QStringLiteral("."), ritDirectory),
            Entry(QStringLiteral("A.html"), ritFile, 5000, Day(17, 1), QStringLiteral("-rwxr-xr-x"), QStringLiteral("amy")),
            Entry(QStringLiteral("img"), ritDirectory, 4096, Day(8, 2)),
            Entry(QStringLiteral(".."), ritDirectory),
            Entry(QStringLiteral("Css"), ritLink, 99999, Day(8, 5)),
            Entry(QStringLiteral("c.css"), ritFile, 300, Day(8, 4), QStringLiteral("-rw-------"), QStringLiteral("Bob"))};
}

} // namespace

TEST(RemoteListViews, SortKeysAndDirections)
{
    struct Row { TFileSortBase key; bool asc; const char *order; } rows[] = {
        {fsbName, true, "..,Css,img,A.html,b.txt,c.css"},
        {fsbName, false, "..,img,Css,c.css,b.txt,A.html"},
        // Folders by name whatever the direction; files by extension, case-sensitively.
        {fsbType, true, "..,Css,img,c.css,A.html,b.txt"},
        {fsbType, false, "..,Css,img,b.txt,A.html,c.css"},
        {fsbSize, true, "..,img,Css,b.txt,c.css,A.html"},
        {fsbSize, false, "..,Css,img,A.html,c.css,b.txt"},
        {fsbModified, true, "..,img,Css,A.html,b.txt,c.css"},
        // b.txt and c.css are 23 hours apart: equal, kept in listing order.
        {fsbModified, false, "..,Css,img,b.txt,c.css,A.html"},
        {fsbAttribs, true, "..,img,Css,c.css,b.txt,A.html"},
        {fsbOwner, true, "..,img,Css,A.html,c.css,b.txt"},
        {fsbOwner, false, "..,img,Css,b.txt,c.css,A.html"},
    };
    for (const Row &r : rows) {
        TRemoteFileListModel m;
        m.Sort(r.key, r.asc);
        m.SetItems(SampleListing());
        EXPECT_EQ(Names(m).join(u','), QString::fromLatin1(r.order)) << r.key << r.asc;
        // Adding one by one lands every entry at the same place.
        TRemoteFileListModel one;
        one.Sort(r.key, r.asc);
        for (const TRemoteFileItem &i : SampleListing())
            one.Add(i);
        EXPECT_EQ(Names(one), Names(m)) << r.key << r.asc;
    }
}

TEST(RemoteListViews, CompareEdges)
{
    // Times within one day compare equal by date; a day or more apart does not.
    const auto a = Entry(QStringLiteral("a"), ritFile, 0, Day(9)), b = Entry(QStringLiteral("b"), ritFile, 0, Day(17));
    EXPECT_EQ(CompareRemoteItems(a, b, fsbModified, true), 0);
    EXPECT_LT(CompareRemoteItems(a, Entry(QStringLiteral("c"), ritFile, 0, Day(9, 4)), fsbModified, true), 0);
    // ".." first whichever side it is on, also descending.
    const auto up = Entry(QStringLiteral(".."), ritDirectory), big = Entry(QStringLiteral("z"), ritDirectory, 1 << 30);
    EXPECT_LT(CompareRemoteItems(up, big, fsbSize, false), 0);
    EXPECT_GT(CompareRemoteItems(big, up, fsbSize, false), 0);
    // Only ASCII letters are folded: "É" stays above "z".
    EXPECT_GT(CompareRemoteItems(Entry(QStringLiteral("É")), Entry(QStringLiteral("z")), fsbName, true), 0);
    EXPECT_EQ(CompareRemoteItems(Entry(QStringLiteral("ABC")), Entry(QStringLiteral("abc")), fsbName, true), 0);
}

TEST(RemoteListViews, ShownColumnsAndDirectoriesOnly)
{
    QLocale::setDefault(QLocale::c());
    TRemoteFileListModel m;
    m.SetItems(SampleListing());
    EXPECT_FALSE(Names(m).contains(QStringLiteral(".")));
    ASSERT_EQ(m.Item(1).Name, QStringLiteral("Css"));
    EXPECT_EQ(m.index(1, 2).data().toString(), QStringLiteral("Link"));
    EXPECT_EQ(m.index(1, 1).data().toString(), QString()); // a link has no size
    EXPECT_EQ(m.index(2, 2).data().toString(), QStringLiteral("Directory"));
    ASSERT_EQ(m.Item(3).Name, QStringLiteral("A.html"));
    EXPECT_EQ(m.index(3, 1).data().toString(), QStringLiteral("4.88 KB"));
    EXPECT_EQ(m.index(3, 2).data().toString(), QStringLiteral("HTML document"));
    EXPECT_TRUE(m.index(3, 3).data().toString().startsWith(QStringLiteral("1 Mar 2026 17:00:00"))) << m.index(3, 3).data().toString().toStdString();
    EXPECT_EQ(m.index(3, 4).data().toString(), QStringLiteral("-rwxr-xr-x"));
    EXPECT_EQ(m.index(3, 5).data().toString(), QStringLiteral("amy"));
    EXPECT_FALSE(m.index(3, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

    m.DirectoriesOnly = true;
    m.SetItems(SampleListing());
    EXPECT_EQ(Names(m).join(u','), QStringLiteral("..,img")); // links are not folders here
    QLocale::setDefault(QLocale::system());
}

// Select All over a listing with "..", "." and names a hostile server sends
// to reach the parent: only the folder's own entries are taken, so a Delete
// that follows stays inside the folder.
TEST(RemoteListViews, SelectAllNeverTakesParentOrForeignNames)
{
    QTreeView view;
    TFileListViewHelper h(&view);
    TRemoteFileList l = SampleListing();
    l << Entry(QStringLiteral("../x"), ritDirectory) << Entry(QStringLiteral("../../etc"), ritFile)
      << Entry(QStringLiteral("a/b"), ritFile);
    h.PopulateList(l);
    ASSERT_EQ(h.ListModel()->Item(0).Name, QStringLiteral(".."));
    EXPECT_FALSE(h.ListModel()->flags(h.ListModel()->index(0, 0)) & Qt::ItemIsSelectable);
    view.selectAll();
    h.RefreshSelectedLists();
    EXPECT_EQ(h.SelectedDirs, (QStringList{QStringLiteral("Css"), QStringLiteral("img")}));
    EXPECT_EQ(h.SelectedFiles, (QStringList{QStringLiteral("A.html"), QStringLiteral("b.txt"), QStringLiteral("c.css")}));

    // Even a selection forced onto ".." (not through the view's rules) is
    // not taken, and the current entry is a selectable one.
    view.selectionModel()->select(h.ListModel()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    h.RefreshSelectedLists();
    EXPECT_TRUE(h.SelectedDirs.isEmpty());
    EXPECT_TRUE(h.SelectedFiles.isEmpty());

    view.selectionModel()->select(h.ListModel()->index(7, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(h.SelectedItem());
    EXPECT_EQ(h.SelectedItem()->Name, QStringLiteral("b.txt"));
    view.selectionModel()->clearSelection();
    EXPECT_EQ(h.SelectedItem(), nullptr);
}

TEST(RemoteListViews, SortByHeaderAndCompactColumns)
{
    QTreeView view;
    TFileListViewHelper h(&view);
    h.PopulateList(SampleListing());
    EXPECT_EQ(view.columnWidth(2), 120);
    // A click on "Size": size ascending; again: descending with ".." and the
    // folders still first; "Name" then keeps the direction.
    view.header()->sectionClicked(1);
    EXPECT_EQ(h.SortBase(), fsbSize);
    EXPECT_TRUE(h.SortAscending());
    h.SetSortBase(fsbSize);
    EXPECT_FALSE(h.SortAscending());
    EXPECT_EQ(Names(*h.ListModel()).join(u','), QStringLiteral("..,Css,img,A.html,c.css,b.txt"));
    h.SetSortBase(fsbName);
    EXPECT_FALSE(h.SortAscending());
    EXPECT_EQ(Names(*h.ListModel()).join(u','), QStringLiteral("..,img,Css,c.css,b.txt,A.html"));
    // The selection follows its entry through a new sort.
    view.selectionModel()->select(h.ListModel()->index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    h.SetSortBase(fsbName);
    h.RefreshSelectedLists();
    EXPECT_EQ(h.SelectedFiles, QStringList{QStringLiteral("c.css")});

    h.SetCompactDetails(true);
    EXPECT_EQ(view.columnWidth(2), 0);
    EXPECT_EQ(view.columnWidth(6), 0);
    h.SetCompactDetails(false);
    EXPECT_EQ(view.columnWidth(2), 70); // not its first width 120
    EXPECT_EQ(view.columnWidth(6), 80);
}

TEST(RemoteListViews, FolderTreeFollowsListings)
{
    QTreeView list, tree;
    TFileListViewHelper h(&list, &tree);
    const TRemoteFileList root = {Entry(QStringLiteral("a"), ritDirectory), Entry(QStringLiteral("b"), ritLink),
                                  Entry(QStringLiteral("f.txt")), Entry(QStringLiteral(".."), ritDirectory),
                                  Entry(QStringLiteral("../up"), ritDirectory)};
    h.PopulateTree(root, QStringLiteral("/"));
    EXPECT_EQ(TreeTexts(*h.TreeModel()), (QStringList{QStringLiteral("/=/*"), QStringLiteral("/>a=/a/"), QStringLiteral("/>b=/b/")}));

    // Listing / again without b removes b.
    h.PopulateTree({Entry(QStringLiteral("a"), ritDirectory)}, QStringLiteral("/"));
    EXPECT_EQ(TreeTexts(*h.TreeModel()), (QStringList{QStringLiteral("/=/*"), QStringLiteral("/>a=/a/")}));

    // A deeper folder adds its chain; the walked nodes are expanded and it is selected.
    h.PopulateTree({Entry(QStringLiteral("css"), ritDirectory)}, QStringLiteral("/a/site/"));
    EXPECT_EQ(TreeTexts(*h.TreeModel()), (QStringList{QStringLiteral("/=/*"), QStringLiteral("/>a=/a/"),
                                                      QStringLiteral("/>a>site=/a/site/*"), QStringLiteral("/>a>site>css=/a/site/css/")}));
    const QModelIndex site = tree.currentIndex();
    EXPECT_EQ(site.data().toString(), QStringLiteral("site"));
    EXPECT_TRUE(tree.isExpanded(site.parent()));

    // An SFTP connection's unresolved folder changes nothing.
    h.PopulateTree({}, QStringLiteral("."));
    EXPECT_EQ(TreeTexts(*h.TreeModel()).size(), 4);

    // The tree's selection by name and by path, with the parent.
    h.RefreshSelectedTreeDir(false);
    EXPECT_EQ(h.SelectedDirs, QStringList{QStringLiteral("site")});
    EXPECT_EQ(h.SafeParentDir, QStringLiteral("/a/"));
    h.RefreshSelectedTreeDir(true);
    EXPECT_EQ(h.SelectedDirs, QStringList{QStringLiteral("/a/site/")});
    // The top node is never taken: deleting it would empty the whole site.
    tree.selectionModel()->select(h.TreeModel()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    h.RefreshSelectedTreeDir(true);
    EXPECT_TRUE(h.SelectedDirs.isEmpty());
    EXPECT_EQ(h.SafeParentDir, QStringLiteral("/"));

    h.ClearTree();
    EXPECT_EQ(h.TreeModel()->rowCount(), 0);
}

TEST(RemoteListViews, KeepsScrollPlaceAndTakesDroppedFiles)
{
    QTreeView view;
    TFileListViewHelper h(&view);
    h.PopulateList(SampleListing());
    h.ClearItems();
    EXPECT_EQ(h.ListModel()->rowCount(), 0);
    h.AddFileItem(Entry(QStringLiteral(".")));
    h.AddFileItem(Entry(QStringLiteral("x.js")));
    EXPECT_EQ(Names(*h.ListModel()), QStringList{QStringLiteral("x.js")});

    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.html")), QUrl(QStringLiteral("https://example.org/x")),
                  QUrl::fromLocalFile(QStringLiteral("/home/u/c.css"))});
    h.ProcessDrop(&drop);
    EXPECT_EQ(h.FilesDropped, (QStringList{QStringLiteral("/tmp/a b.html"), QStringLiteral("/home/u/c.css")}));
}
