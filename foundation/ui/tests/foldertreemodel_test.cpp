// The folder tree: every folder, names that are not UTF-8 included, read
// when asked for and following the disk without losing a view's place;
// files and hidden entries only when asked; renaming and making folders
// through the names' bytes.
#include "foldertreemodel.h"

#include "filenames.h"
#include "runevents.h"

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QEventLoop>
#include <QSet>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool TreeWriteFile(const QByteArray &Path)
{
    const int fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool TreeExists(const QByteArray &Path)
{
    struct stat st;
    return ::lstat(Path.constData(), &st) == 0;
}

QStringList TreeRows(const TFolderTreeModel &M, const QModelIndex &Parent)
{
    QStringList names;
    for (int r = 0; r < M.rowCount(Parent); ++r)
        names << M.index(r, 0, Parent).data().toString();
    return names;
}

// Asks for the folder's rows and waits until they came.
bool TreeRead(TFolderTreeModel &M, const QModelIndex &Folder)
{
    if (M.canFetchMore(Folder))
        M.fetchMore(Folder);
    return QTest::qWaitFor([&] { return !M.Loading(); }, 5000);
}

// A folder holding "b/", "caf\xE9/" (with "inner/"), "a.txt", ".cache/".
struct TTreeFixture
{
    QTemporaryDir Tmp;
    QByteArray Dir;
    TTreeFixture()
    {
        Dir = FileNameBytes(Tmp.path());
        ::mkdir((Dir + "/b").constData(), 0755);
        ::mkdir((Dir + "/caf\xE9").constData(), 0755);
        ::mkdir((Dir + "/caf\xE9/inner").constData(), 0755);
        ::mkdir((Dir + "/.cache").constData(), 0755);
        TreeWriteFile(Dir + "/a.txt");
    }
    // QTemporaryDir cannot remove names that are not UTF-8.
    ~TTreeFixture()
    {
        ::nftw(
            Dir.constData(),
            [](const char *Path, const struct stat *, int, struct FTW *) { return ::remove(Path) == 0 ? 0 : 0; }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    QString Name(const QByteArray &Relative) const { return FileNameFromBytes(Dir + Relative); }
};

} // namespace

TEST(FolderTreeModel, ReadsFoldersWhenAskedWithTheirRealNames)
{
    TTreeFixture f;
    TFolderTreeModel m;
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.FilePath(m.index(0, 0)), QStringLiteral("/"));
    const QModelIndex dir = m.IndexOf(f.Tmp.path());
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(m.FilePath(dir), f.Tmp.path());
    // Not read yet: an expander, no rows.
    EXPECT_TRUE(m.hasChildren(dir));
    EXPECT_EQ(m.rowCount(dir), 0);
    ASSERT_TRUE(TreeRead(m, dir));
    // Folders only, hidden ones left out, in name order.
    EXPECT_EQ(TreeRows(m, dir), QStringList({QStringLiteral("b"), QStringLiteral(u"caf\uFFFD")}));
    const QModelIndex cafe = m.index(1, 0, dir);
    EXPECT_EQ(FileNameBytes(m.FilePath(cafe)), f.Dir + "/caf\xE9");
    EXPECT_TRUE(m.IsFolder(cafe));
    ASSERT_TRUE(TreeRead(m, cafe));
    EXPECT_EQ(TreeRows(m, cafe), QStringList(QStringLiteral("inner")));
    // An empty folder loses its expander once read.
    const QModelIndex b = m.index(0, 0, dir);
    ASSERT_TRUE(TreeRead(m, b));
    EXPECT_FALSE(m.hasChildren(b));
    // A name that does not exist has no index.
    EXPECT_FALSE(m.IndexOf(f.Tmp.path() + QStringLiteral("/none")).isValid());
}

TEST(FolderTreeModel, FindsADeepNameBeforeItsFoldersAreReadAndKeepsItsRowWhenTheyAre)
{
    TTreeFixture f;
    TFolderTreeModel m;
    const QString inner = f.Name("/caf\xE9/inner");
    const QPersistentModelIndex i = m.IndexOf(inner);
    ASSERT_TRUE(i.isValid());
    EXPECT_EQ(m.FilePath(i), inner);
    // Reading each folder on the way keeps that very row.
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
        ASSERT_TRUE(TreeRead(m, p));
    ASSERT_TRUE(i.isValid());
    EXPECT_EQ(m.FilePath(i), inner);
    EXPECT_EQ(TreeRows(m, i.parent().parent()), QStringList({QStringLiteral("b"), QStringLiteral(u"caf\uFFFD")}));
}

TEST(FolderTreeModel, ShowsFilesAndHiddenEntriesOnlyWhenAsked)
{
    TTreeFixture f;
    TFolderTreeModel m;
    const QPersistentModelIndex dir = m.IndexOf(f.Tmp.path());
    ASSERT_TRUE(TreeRead(m, dir));
    const QPersistentModelIndex cafe = m.index(1, 0, dir);
    ASSERT_TRUE(TreeRead(m, cafe));
    struct TCase
    {
        bool Files, Hidden;
        QStringList Rows;
    };
    const TCase cases[] = {
        {true, false, {QStringLiteral("b"), QStringLiteral(u"caf\uFFFD"), QStringLiteral("a.txt")}},
        {true, true, {QStringLiteral(".cache"), QStringLiteral("b"), QStringLiteral(u"caf\uFFFD"), QStringLiteral("a.txt")}},
        {false, true, {QStringLiteral(".cache"), QStringLiteral("b"), QStringLiteral(u"caf\uFFFD")}},
        {false, false, {QStringLiteral("b"), QStringLiteral(u"caf\uFFFD")}},
    };
    for (const TCase &c : cases) {
        m.SetShowFiles(c.Files);
        m.SetShowHidden(c.Hidden);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.Loading(); }, 5000));
        EXPECT_EQ(TreeRows(m, dir), c.Rows) << c.Files << c.Hidden;
        // The folders read below keep their rows.
        ASSERT_TRUE(cafe.isValid());
        EXPECT_EQ(TreeRows(m, cafe), QStringList(QStringLiteral("inner")));
    }
}

TEST(FolderTreeModel, FollowsTheDiskAndMakesAndRenamesThroughTheNamesBytes)
{
    TTreeFixture f;
    TFolderTreeModel m;
    const QPersistentModelIndex dir = m.IndexOf(f.Tmp.path());
    ASSERT_TRUE(TreeRead(m, dir));
    // Read-only: nothing is made.
    EXPECT_FALSE(m.MakeFolder(dir, QStringLiteral("new")).isValid());
    m.SetReadOnly(false);
    const QModelIndex made = m.MakeFolder(dir, FileNameFromBytes("n\xE9w"));
    ASSERT_TRUE(made.isValid());
    EXPECT_TRUE(TreeExists(f.Dir + "/n\xE9w"));
    EXPECT_EQ(TreeRows(m, dir), QStringList({QStringLiteral("b"), QStringLiteral(u"caf\uFFFD"), QStringLiteral(u"n\uFFFDw")}));
    // Renamed: the folder on disk takes the name, the row its new place.
    const QPersistentModelIndex cafe = m.index(1, 0, dir);
    ASSERT_TRUE(m.setData(cafe, QStringLiteral("a-cafe")));
    EXPECT_TRUE(TreeExists(f.Dir + "/a-cafe/inner"));
    EXPECT_FALSE(TreeExists(f.Dir + "/caf\xE9"));
    ASSERT_TRUE(cafe.isValid());
    EXPECT_EQ(cafe.row(), 0);
    EXPECT_EQ(m.FilePath(cafe), f.Tmp.path() + QStringLiteral("/a-cafe"));
    // Never over another entry.
    EXPECT_FALSE(m.setData(cafe, QStringLiteral("b")));
    // Made and removed by someone else: the rows follow.
    ::mkdir((f.Dir + "/z\xE9").constData(), 0755);
    ::rmdir((f.Dir + "/b").constData());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return TreeRows(m, dir)
                   == QStringList({QStringLiteral("a-cafe"), QStringLiteral(u"n\uFFFDw"), QStringLiteral(u"z\uFFFD")});
        },
        5000))
        << TreeRows(m, dir).join(u',').toStdString();
}

// A large folder that another program changes all the time (entries made
// and removed while it is read): the rows still follow the disk, an entry
// made meanwhile comes, and the row chosen before the folder was read
// stays that folder's. (Each change used to ask for a new reading that
// made the one on its way worthless: no answer was ever merged.)
TEST(FolderTreeModel, AFolderChangingAllTheTimeFollowsTheDiskAndKeepsTheChosenRow)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray dir = FileNameBytes(tmp.path());
    QSet<QString> expected;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray name = (i % 2 ? "s" : "b") + QByteArray::number(i);
        ASSERT_EQ(::mkdir((dir + '/' + name).constData(), 0755), 0);
        expected.insert(QString::fromLatin1(name));
    }
    ASSERT_EQ(::mkdir((dir + "/runtime-root").constData(), 0755), 0);
    expected.insert(QStringLiteral("runtime-root"));
    const QString chosen = tmp.path() + QStringLiteral("/runtime-root");

    std::atomic<bool> stop{false};
    auto churnName = [&](unsigned N) { return dir + (N % 2 ? "/remote_tests-" : "/zz") + QByteArray::number(N % 97); };
    std::thread others([&] {
        for (unsigned n = 0; !stop; ++n)
            if (::mkdir(churnName(n).constData(), 0755) != 0)
                ::rmdir(churnName(n).constData());
        for (unsigned n = 0; n < 2 * 97; ++n)
            ::rmdir(churnName(n).constData());
    });
    struct TStop
    {
        std::atomic<bool> &Stop;
        std::thread &Thread;
        void operator()()
        {
            if (Thread.joinable()) {
                Stop = true;
                Thread.join();
            }
        }
        ~TStop() { (*this)(); }
    } stopOthers{stop, others};

    // A busy disk: each reading takes longer than the changes take to come.
    struct TSlowDisk
    {
        TSlowDisk() { TFolderListModel::ReadPauseMs = 30; }
        ~TSlowDisk() { TFolderListModel::ReadPauseMs = 0; }
    } slowDisk;
    TFolderTreeModel m;
    QItemSelectionModel selection(&m);
    // Chosen before its folder is read, as the File Explorer does at start.
    const QPersistentModelIndex row = m.IndexOf(chosen);
    ASSERT_TRUE(row.isValid());
    selection.setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    const QPersistentModelIndex folder = row.parent();
    m.fetchMore(folder);
    auto rowNames = [&] {
        QSet<QString> names;
        for (int r = 0; r < m.rowCount(folder); ++r)
            names.insert(m.index(r, 0, folder).data().toString());
        return names;
    };
    ASSERT_TRUE(RunEventsUntil([&] { return m.rowCount(folder) > 3000; }, 10000)) << m.rowCount(folder);
    // Made while the folder keeps changing: it comes.
    ASSERT_EQ(::mkdir((dir + "/made-meanwhile").constData(), 0755), 0);
    expected.insert(QStringLiteral("made-meanwhile"));
    EXPECT_TRUE(RunEventsUntil([&] { return rowNames().contains(QStringLiteral("made-meanwhile")); }, 5000));
    EXPECT_EQ(m.FilePath(selection.currentIndex()), chosen);
    EXPECT_EQ(m.FilePath(row), chosen);
    // Once the changes end, the rows are the folder's entries, each once.
    stopOthers();
    EXPECT_TRUE(RunEventsUntil([&] { return rowNames() == expected && m.rowCount(folder) == expected.size(); }, 5000))
        << m.rowCount(folder) << " rows for " << expected.size() << " entries";
    EXPECT_EQ(m.FilePath(selection.currentIndex()), chosen);
}
