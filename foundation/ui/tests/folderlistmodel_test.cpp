// The flat folder list: every entry, names that are not UTF-8 included, in
// the chosen order, following the folder's changes without losing a view's
// place, renaming and making folders through the names' bytes.
#include "folderlistmodel.h"

#include "filenames.h"
#include "runevents.h"

#include <QEventLoop>
#include <QIcon>
#include <QLocale>
#include <QMimeDatabase>
#include <QPersistentModelIndex>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes Size bytes of 'x' through POSIX open and write, with the path as raw bytes, so a name
// that is not valid UTF-8 can be made; an existing file is truncated. Returns true only when the
// file opened and every byte went out in the single write call.
bool WriteRawFile(const QByteArray &Path, qsizetype Size)
{
    const int fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray bytes(Size, 'x');
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

// Checks a raw byte name with lstat, so a symbolic link counts as present even when its target is
// missing.
bool ExistsRawName(const QByteArray &Path)
{
    struct stat st;
    return ::lstat(Path.constData(), &st) == 0;
}

// Collects the name column in row order, as a view would show it, with unreadable bytes shown as
// the replacement character.
QStringList Shown(const TFolderListModel &M)
{
    QStringList names;
    for (int r = 0; r < M.rowCount(); ++r)
        names << M.index(r, TFolderListModel::ColName).data().toString();
    return names;
}

// Returns the row of the first entry with that shown name, or -1 when there is none.
int RowShown(const TFolderListModel &M, const QString &Name) { return int(Shown(M).indexOf(Name)); }

// The folder is read on a worker: waits for the reading to come back.
bool Loaded(const TFolderListModel &M) { return QTest::qWaitFor([&] { return !M.Loading(); }, 5000); }

} // namespace

TEST(FolderListModel, ListsEveryEntryInTheChosenOrderAndGivesTheRealNames)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The folder is taken as the bytes the system uses, so the files below can be made with a byte
    // that is not valid UTF-8.
    const QByteArray dir = FileNameBytes(tmp.path());
    ASSERT_TRUE(WriteRawFile(dir + "/b.txt", 30));
    ASSERT_TRUE(WriteRawFile(dir + "/a10.txt", 10));
    ASSERT_TRUE(WriteRawFile(dir + "/a9.txt", 20));
    ASSERT_TRUE(WriteRawFile(dir + "/caf\xE9.html", 5));
    // Its leading dot hides this file until SetShowHidden is turned on.
    ASSERT_TRUE(WriteRawFile(dir + "/.hidden", 1));
    ASSERT_EQ(::mkdir((dir + "/zdir").constData(), 0700), 0);

    TFolderListModel m;
    QStringList loaded;
    QObject::connect(&m, &TFolderListModel::FolderLoaded, [&](const QString &F) { loaded << F; });
    // The trailing slash is dropped: Folder() and the FolderLoaded signal give the path without
    // it.
    m.SetFolder(tmp.path() + u'/');
    // The reading runs on a worker, so right after SetFolder the model is loading and has no rows.
    EXPECT_TRUE(m.Loading());
    EXPECT_EQ(m.rowCount(), 0);
    ASSERT_TRUE(Loaded(m));
    EXPECT_EQ(loaded, QStringList{tmp.path()});
    EXPECT_EQ(m.Folder(), tmp.path());

    // The byte after caf is shown as this replacement character.
    const QString fffd(QChar(QChar::ReplacementCharacter));
    struct Case {
        const char *what;
        int column;
        Qt::SortOrder order;
        QStringList expected;
    } cases[] = {
        {"by name: folders first, numbers in natural order", TFolderListModel::ColName, Qt::AscendingOrder,
         {"zdir", "a9.txt", "a10.txt", "b.txt", "caf" + fffd + ".html"}},
        {"by name, descending: the exact reverse", TFolderListModel::ColName, Qt::DescendingOrder,
         {"caf" + fffd + ".html", "b.txt", "a10.txt", "a9.txt", "zdir"}},
        {"by size", TFolderListModel::ColSize, Qt::AscendingOrder,
         {"zdir", "caf" + fffd + ".html", "a10.txt", "a9.txt", "b.txt"}},
        {"by type, then name", TFolderListModel::ColType, Qt::AscendingOrder,
         {"zdir", "caf" + fffd + ".html", "a9.txt", "a10.txt", "b.txt"}},
    };
    // By size, the files come as 5, 10, 20 and 30 bytes. Each ascending order keeps the one folder
    // first, while descending by name reverses the whole list, folder last.
    for (const Case &c : cases) {
        m.sort(c.column, c.order);
        EXPECT_EQ(Shown(m), c.expected) << c.what;
    }

    m.sort(TFolderListModel::ColName, Qt::AscendingOrder);
    const QModelIndex cafe = m.index(RowShown(m, "caf" + fffd + ".html"), 0);
    // FilePath gives back the original bytes, not the shown name.
    EXPECT_EQ(FileNameBytes(m.FilePath(cafe)), dir + "/caf\xE9.html");
    EXPECT_FALSE(m.IsFolder(cafe));
    EXPECT_TRUE(m.IsFolder(m.index(RowShown(m, "zdir"), 0)));
    // IndexOf maps a path back to its row in column 0.
    EXPECT_EQ(m.IndexOf(m.FilePath(cafe)), cafe);
    EXPECT_FALSE(m.IndexOf(tmp.path()).isValid()) << "the folder itself is the root";
    // Sizes use the system locale's formatting of the byte count.
    EXPECT_EQ(m.index(RowShown(m, "b.txt"), TFolderListModel::ColSize).data().toString(),
              QLocale::system().formattedDataSize(30));
    EXPECT_EQ(m.index(RowShown(m, "zdir"), TFolderListModel::ColType).data().toString(), QStringLiteral("Folder"));
    // A name Qt cannot read still gets its type from its extension.
    const QString htmlType = QMimeDatabase().mimeTypeForFile("x.html", QMimeDatabase::MatchExtension).comment();
    EXPECT_EQ(m.index(cafe.row(), TFolderListModel::ColType).data().toString(), htmlType);
    // The name column carries an icon for that file as well.
    EXPECT_FALSE(m.index(cafe.row(), TFolderListModel::ColName).data(Qt::DecorationRole).value<QIcon>().isNull());

    // Changing the hidden setting starts a new reading, hence the wait; the hidden file lands at
    // row 1, right after the single folder.
    m.SetShowHidden(true);
    ASSERT_TRUE(Loaded(m));
    EXPECT_EQ(RowShown(m, ".hidden"), 1) << Shown(m).join(u',').toStdString();
    m.SetShowHidden(false);
    ASSERT_TRUE(Loaded(m));
    EXPECT_EQ(RowShown(m, ".hidden"), -1);

    // Another folder: the rows of this one go at once, a reading that was
    // overtaken never comes in.
    const QString other = tmp.path() + QStringLiteral("/zdir");
    ASSERT_TRUE(WriteRawFile(FileNameBytes(other) + "/inner.txt", 1));
    // Two SetFolder calls in a row overtake the first reading.
    m.SetFolder(tmp.path());
    m.SetFolder(other);
    EXPECT_EQ(m.rowCount(), 0);
    ASSERT_TRUE(Loaded(m));
    // The 50 ms after loading ends gives a late answer from the first folder time to arrive, so
    // the check below would see it if it were merged.
    QTest::qWait(50);
    EXPECT_EQ(Shown(m), QStringList{QStringLiteral("inner.txt")});
    // A path in the new folder joins that folder and the entry's name.
    EXPECT_EQ(m.FilePath(m.index(0, 0)), other + QStringLiteral("/inner.txt"));
    // In a folder whose name Qt cannot read, a plain name gets its type
    // and icon all the same.
    ASSERT_EQ(::mkdir((dir + "/d\xE9").constData(), 0755), 0);
    ASSERT_TRUE(WriteRawFile(dir + "/d\xE9/page.html", 1));
    // FileNameFromBytes turns the raw folder name into the QString the model takes; the plain name
    // inside still gets its type and icon.
    m.SetFolder(FileNameFromBytes(dir + "/d\xE9"));
    ASSERT_TRUE(Loaded(m));
    ASSERT_EQ(Shown(m), QStringList{QStringLiteral("page.html")});
    EXPECT_EQ(m.index(0, TFolderListModel::ColType).data().toString(), htmlType);
    EXPECT_FALSE(m.index(0, TFolderListModel::ColName).data(Qt::DecorationRole).value<QIcon>().isNull());
    // The temporary folder's own clean-up cannot read those names.
    ::unlink((dir + "/d\xE9/page.html").constData());
    ::rmdir((dir + "/d\xE9").constData());
    ::unlink((dir + "/caf\xE9.html").constData());
}

TEST(FolderListModel, FollowsTheFolderKeepingAViewsPlaceAndRenamesByTheBytes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray dir = FileNameBytes(tmp.path());
    for (const char *n : {"/a.txt", "/c.txt", "/d.txt"})
        ASSERT_TRUE(WriteRawFile(dir + n, 1));
    ASSERT_TRUE(WriteRawFile(dir + "/caf\xE9.html", 1));
    TFolderListModel m;
    m.SetFolder(tmp.path());
    ASSERT_TRUE(Loaded(m));
    // The persistent index to d.txt shows whether a refresh moves rows or resets the model.
    const QPersistentModelIndex kept(m.index(RowShown(m, "d.txt"), 0));
    int resets = 0;
    // Counts resets: merging the changes must not emit modelReset.
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // One entry goes, one comes, one grows.
    ASSERT_EQ(::unlink((dir + "/a.txt").constData()), 0);
    ASSERT_TRUE(WriteRawFile(dir + "/b.txt", 1));
    ASSERT_TRUE(WriteRawFile(dir + "/c.txt", 500));
    // Refresh reads the folder again and merges the result: a.txt leaves, b.txt comes, the size of
    // c.txt changes, and d.txt keeps its index.
    m.Refresh();
    ASSERT_TRUE(Loaded(m));
    const QString fffd(QChar(QChar::ReplacementCharacter));
    EXPECT_EQ(Shown(m), (QStringList{"b.txt", "c.txt", "caf" + fffd + ".html", "d.txt"}));
    EXPECT_EQ(resets, 0);
    ASSERT_TRUE(kept.isValid());
    EXPECT_EQ(kept.data().toString(), QStringLiteral("d.txt"));
    EXPECT_EQ(m.index(RowShown(m, "c.txt"), TFolderListModel::ColSize).data().toString(),
              QLocale::system().formattedDataSize(500));
    // The same folder set again keeps its rows as well.
    m.SetFolder(tmp.path());
    ASSERT_TRUE(Loaded(m));
    // Setting the same folder again also merges, with no reset.
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(kept.data().toString(), QStringLiteral("d.txt"));

    // Read-only: no renaming, no folders.
    const QModelIndex cafe = m.index(RowShown(m, "caf" + fffd + ".html"), 0);
    // The model starts read-only: no editable flag, setData is refused and MakeFolder gives an
    // invalid index.
    EXPECT_FALSE(m.flags(cafe) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(cafe, QStringLiteral("menu.html")));
    EXPECT_FALSE(m.MakeFolder(QStringLiteral("new")).isValid());

    m.SetReadOnly(false);
    EXPECT_TRUE(m.flags(cafe) & Qt::ItemIsEditable);
    // Each refused rename must leave the file's raw name on disk and make no second name beside
    // it. Renaming to the same shown name succeeds and still leaves the original bytes in place.
    struct Rename {
        const char *what;
        QString to;
        bool done;
    } renames[] = {
        {"over another entry", QStringLiteral("b.txt"), false},
        {"into another folder", QStringLiteral("x/y.html"), false},
        {"to nothing", QString(), false},
        {"unchanged", "caf" + fffd + ".html", true},
    };
    for (const Rename &r : renames) {
        EXPECT_EQ(m.setData(m.index(RowShown(m, "caf" + fffd + ".html"), 0), r.to), r.done) << r.what;
        EXPECT_TRUE(ExistsRawName(dir + "/caf\xE9.html")) << r.what;
        EXPECT_FALSE(ExistsRawName(dir + "/caf\xEF\xBF\xBD.html")) << r.what;
    }
    // A real rename moves the file from its raw name to the new one, and the row shows under the
    // new name.
    EXPECT_TRUE(m.setData(m.index(RowShown(m, "caf" + fffd + ".html"), 0), QStringLiteral("menu.html")));
    EXPECT_FALSE(ExistsRawName(dir + "/caf\xE9.html"));
    EXPECT_TRUE(ExistsRawName(dir + "/menu.html"));
    EXPECT_GE(RowShown(m, "menu.html"), 0);

    // MakeFolder returns the new row's index, row 0 because folders sort first; a name already
    // present is refused.
    const QModelIndex made = m.MakeFolder(QStringLiteral("new"));
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(made.data().toString(), QStringLiteral("new"));
    EXPECT_EQ(made.row(), 0) << "folders come first";
    EXPECT_FALSE(m.MakeFolder(QStringLiteral("new")).isValid()) << "it is there already";
}

// A large folder that another program changes all the time, on a busy disk
// (each reading takes longer than the changes take to come): the list still
// follows it, and a file made meanwhile comes while the changes go on. (Each
// change used to ask for a new reading that made the one on its way
// worthless: no answer was ever merged.)
TEST(FolderListModel, AFolderChangingAllTheTimeFollowsTheDisk)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray dir = FileNameBytes(tmp.path());
    QSet<QString> expected;
    // Makes 3000 empty files, so each reading of the folder is long.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray name = "f" + QByteArray::number(i) + ".html";
        ASSERT_TRUE(WriteRawFile(dir + '/' + name, 0));
        expected.insert(QString::fromLatin1(name));
    }
    std::atomic<bool> stop{false};
    // Another thread keeps toggling 97 folder names: mkdir fails on a name that exists, so rmdir
    // removes it. Once stopped, the thread removes whatever is left.
    std::thread others([&] {
        for (unsigned n = 0; !stop; ++n) {
            const QByteArray name = dir + "/tmp." + QByteArray::number(n % 97);
            if (::mkdir(name.constData(), 0755) != 0)
                ::rmdir(name.constData());
        }
        for (unsigned n = 0; n < 97; ++n)
            ::rmdir((dir + "/tmp." + QByteArray::number(n)).constData());
    });
    // Stops the thread only once; joinable() keeps a second call from joining again.
    auto stopOthers = [&] {
        if (others.joinable()) {
            stop = true;
            others.join();
        }
    };
    // Runs at scope exit, even when an ASSERT returns early, so the thread is stopped and
    // ReadPauseMs, a static shared by every model, is put back to 0 for the following tests.
    struct TAtEnd
    {
        std::function<void()> Do;
        ~TAtEnd() { Do(); }
    } atEnd{[&] {
        stopOthers();
        TFolderListModel::ReadPauseMs = 0;
    }};
    // A 30 ms pause in each reading makes it slower than the changes come.
    TFolderListModel::ReadPauseMs = 30;
    TFolderListModel m;
    m.SetFolder(tmp.path());
    // Only files are counted, so the toggling folders never change the set.
    auto files = [&] {
        QSet<QString> names;
        for (int r = 0; r < m.rowCount(); ++r)
            if (!m.IsFolder(m.index(r, 0)))
                names.insert(m.index(r, 0).data().toString());
        return names;
    };
    // Runs events for up to 10 s until all 3000 files are listed; the message gives how many came.
    ASSERT_TRUE(RunEventsUntil([&] { return files().size() == 3000; }, 10000)) << files().size();
    // This file is made while the toggling goes on and must still reach the rows within 5 s.
    ASSERT_TRUE(WriteRawFile(dir + "/made-meanwhile.css", 0));
    expected.insert(QStringLiteral("made-meanwhile.css"));
    EXPECT_TRUE(RunEventsUntil([&] { return files().contains(QStringLiteral("made-meanwhile.css")); }, 5000));
    // Once the changes end, the rows are the folder's entries, each once.
    stopOthers();
    // Comparing the row count as well catches a file listed twice or a leftover folder row.
    EXPECT_TRUE(RunEventsUntil([&] { return files() == expected && m.rowCount() == expected.size(); }, 5000))
        << m.rowCount() << " rows for " << expected.size() << " entries";
}
