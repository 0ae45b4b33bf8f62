/*
 * Exercises the saved-search store against a real file in a fresh temporary folder. The fixture
 * writes raw bytes to the path, a store built on that path reads them with LoadAllFinds, and the
 * Add and Save calls write the file back. A second store opened on the same path then shows what
 * actually reached disk. The cases cover shortened names of recent entries, the ten-entry recent
 * list, escaping of find and replace texts, damaged and very large files, retries when writing
 * fails, and menu items with their tags.
 */
#include "datafile.h"
#include "savedsearches.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Each test gets its own QTemporaryDir, removed with the fixture, so no file carries over from one
// test to the next.
struct TStoreFixture : ::testing::Test
{
    QTemporaryDir Dir;
    QString Path() const { return Dir.filePath(QStringLiteral("savedsearches.ini")); }
    // Truncates the file and replaces it with exactly these bytes, so each case starts from known
    // content.
    void Write(const QByteArray &Bytes)
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    // Gives an empty array when the file cannot be opened, so tests can compare contents before
    // and after without a separate existence check.
    QByteArray Read() const
    {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The expected names show the rules: a find text of up to 20 characters is kept whole, while 21
// characters give 17 characters plus "...". CR, LF and tab are dropped. With a replacement the
// name is "find / replace", and the 34-character replacement is cut to 24 characters plus "...".
TEST(RecentFindName, Table)
{
    struct Case
    {
        const char *Find;
        bool HasReplace;
        const char *Replace;
        const char *Name;
    } cases[] = {
        {"12345678901234567890", false, "", "12345678901234567890"},
        {"123456789012345678901", false, "", "12345678901234567..."},
        {"abc", true, "x", "abc / x"},
        {"a\r\nb\tc", false, "", "abc"},
        {"abcdefghij", true, "0123456789012345678901234567890123", "abcdefghij / 012345678901234567890123..."},
    };
    // Streaming the find text labels which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(RecentFindName(QString::fromUtf8(c.Find), c.HasReplace, QString::fromUtf8(c.Replace)),
                  QString::fromUtf8(c.Name))
            << c.Find;
}

// "a" is added again with only the second option flag changed. The expected result is one entry
// moved to the front, not a third entry.
TEST_F(TStoreFixture, RecentSearchesMoveUpAndTheEleventhDropsTheOldest)
{
    TSavedSearchStore store(Path());
    store.AddRecentFind(QStringLiteral("a"), false, QString(), false, false, false, false);
    store.AddRecentFind(QStringLiteral("b"), false, QString(), false, false, false, false);
    // Only an option changed: the entry is reused and takes the new option.
    store.AddRecentFind(QStringLiteral("a"), false, QString(), false, true, false, false);
    ASSERT_EQ(store.RecentFinds.size(), 2);
    EXPECT_EQ(store.RecentFinds[0].FindVal, QStringLiteral("a"));
    EXPECT_TRUE(store.RecentFinds[0].WholeWords);
    for (int i = 0; i < 10; ++i)
        store.AddRecentFind(QStringLiteral("n%1").arg(i), false, QString(), false, false, false, false);
    EXPECT_EQ(store.RecentFinds.size(), 10);
    // Ten more adds push out "a" and "b", so the list holds n9 down to n0 and the oldest survivor,
    // n0, is last.
    EXPECT_EQ(store.RecentFinds.last().FindVal, QStringLiteral("n0"));
    // No explicit save is called: a new store on the same path proves that each AddRecentFind
    // already wrote the file.
    TSavedSearchStore again(Path());
    again.LoadAllFinds();
    ASSERT_EQ(again.RecentFinds.size(), 10);
    EXPECT_EQ(again.RecentFinds[0].FindVal, QStringLiteral("n9"));
}

TEST_F(TStoreFixture, TextsAreEscapedAndReadBack)
{
    TSavedSearchStore store(Path());
    store.AddRecentFind(QStringLiteral("a=b\r\nc"), true, QStringLiteral("x\ty\\"), true, false, true, false);
    const QByteArray bytes = Read();
    EXPECT_TRUE(bytes.contains("[Recent 1]"));
    // Worked escape: "=" is written as \e and the CR LF pair as a single \n. Reading back turns \n
    // into "\r\n" again, as the checks below expect.
    EXPECT_TRUE(bytes.contains("FindEnc=a\\eb\\nc"));
    // A tab becomes \t and a backslash becomes \\, so the stored line never holds a raw control
    // character.
    EXPECT_TRUE(bytes.contains("ReplaceEnc=x\\ty\\\\"));
    TSavedSearchStore again(Path());
    again.LoadAllFinds();
    ASSERT_EQ(again.RecentFinds.size(), 1);
    EXPECT_EQ(again.RecentFinds[0].FindVal, QStringLiteral("a=b\r\nc"));
    EXPECT_EQ(again.RecentFinds[0].ReplaceVal, QStringLiteral("x\ty\\"));
    EXPECT_TRUE(again.RecentFinds[0].CaseSensitive);
    EXPECT_TRUE(again.RecentFinds[0].Regex);
}

TEST_F(TStoreFixture, ReadingOddFiles)
{
    struct Case
    {
        QByteArray Bytes;
        int Saved;
        int Recent;
    } cases[] = {
        {QByteArray(), 0, 0},
        {"[Save 1]\r\nName=one\r\n[Save 3]\r\nName=three\r\n", 1, 0}, // a gap ends the list
        {"[Save 1]\r\n[Save 2]\r\nName=two\r\n", 0, 0},                // an empty section counts as missing
        {"[Recent 1]\r\nFind=plain\r\n[Recent 2]\r\nNa", 2, 0},        // truncated; swapped below
        {QByteArray("\x00\x01\xff\xfe[Save", 9), 0, 0},                // binary
    };
    // The truncated file keeps both recent sections even though the second ends mid-key, unlike
    // the empty [Save 1] of the case before.
    cases[3].Saved = 0;
    cases[3].Recent = 2;
    // Each case rewrites the same path and builds a new store, so nothing loaded by one case leaks
    // into the next.
    for (const Case &c : cases) {
        Write(c.Bytes);
        TSavedSearchStore store(Path());
        store.LoadAllFinds();
        EXPECT_EQ(store.SavedFinds.size(), c.Saved) << c.Bytes.constData();
        EXPECT_EQ(store.RecentFinds.size(), c.Recent) << c.Bytes.constData();
    }
    // The plain key is taken as it stands; a missing name is "Untitled".
    Write("[Recent 1]\r\nFind=a\\nb\r\nCaseSensitive=1\r\n");
    TSavedSearchStore store(Path());
    store.LoadAllFinds();
    ASSERT_EQ(store.RecentFinds.size(), 1);
    EXPECT_EQ(store.RecentFinds[0].Name, QStringLiteral("Untitled"));
    EXPECT_EQ(store.RecentFinds[0].FindVal, QStringLiteral("a\\nb"));
    // The Has flags follow which keys the section contains: only CaseSensitive is present here, so
    // only HasCaseSensitive is set.
    EXPECT_FALSE(store.RecentFinds[0].HasReplace);
    EXPECT_FALSE(store.RecentFinds[0].HasRegex);
    EXPECT_TRUE(store.RecentFinds[0].HasCaseSensitive);
}

// Loads 10000 saved sections, then cuts the list to two and saves it.
TEST_F(TStoreFixture, TenThousandSections)
{
    QByteArray bytes;
    for (int i = 1; i <= 10000; ++i)
        bytes += "[Save " + QByteArray::number(i) + "]\r\nName=n" + QByteArray::number(i) + "\r\n";
    Write(bytes);
    TSavedSearchStore store(Path());
    store.LoadAllFinds();
    EXPECT_EQ(store.SavedFinds.size(), 10000);
    store.SavedFinds.resize(2);
    ASSERT_TRUE(store.SaveSavedFinds());
    TSavedSearchStore again(Path());
    again.LoadAllFinds();
    EXPECT_EQ(again.SavedFinds.size(), 2);
    // No [Save 3] survives, so saving rewrites the whole set of saved sections rather than only
    // updating the ones still in the list.
    EXPECT_FALSE(Read().contains("[Save 3]"));
}

TEST_F(TStoreFixture, SavingIntoAReadOnlyFolderFailsAfterThreeAttemptsAndChangesNothing)
{
    Write("[Save 1]\r\nName=kept\r\n");
    const QByteArray before = Read();
    // The folder gets read and execute rights only, and the file gets read only, so neither can be
    // replaced.
    QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(Path(), QFileDevice::ReadOwner);
    TSavedSearchStore store(Path());
    int pauses = 0;
    // Pause is counted instead of actually waiting, so the retries cost no time.
    store.Pause = [&] { ++pauses; };
    store.LoadAllFinds();
    const bool saved = store.AddSavedFind(QStringLiteral("new"), QStringLiteral("f"), false, QString(), false,
                                          false, false, false);
    // Rights are restored before any skip or check, so the temporary folder can still be deleted
    // afterwards.
    QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (saved)
        GTEST_SKIP() << "running with rights that ignore permissions";
    // Three write attempts with a pause between each give two pauses, and the file keeps its old
    // bytes.
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(Read(), before);
}

TEST_F(TStoreFixture, AFileThatCannotBeWrittenIsTriedThreeTimes)
{
    // A folder where the file should be: no writer, whatever its rights,
    // can replace it.
    ASSERT_TRUE(QDir().mkpath(Path()));
    TSavedSearchStore store(Path());
    int pauses = 0;
    store.Pause = [&] { ++pauses; };
    store.LoadAllFinds();
    EXPECT_TRUE(store.SavedFinds.isEmpty());
    EXPECT_FALSE(store.AddSavedFind(QStringLiteral("n"), QStringLiteral("f"), false, QString(), false, false, false,
                                    false));
    EXPECT_EQ(pauses, 2);
    EXPECT_FALSE(store.AddRecentFind(QStringLiteral("x"), false, QString(), false, false, false, false));
    // The pause count stays at two after the recent add fails.
    EXPECT_EQ(pauses, 2); // the recent searches are written once, without retry
    EXPECT_TRUE(QFileInfo(Path()).isDir());
}

TEST_F(TStoreFixture, MenuItemsAndTags)
{
    TSavedSearchStore store(Path());
    store.AddSavedFind(QStringLiteral("R&D"), QStringLiteral("f"), true, QStringLiteral("r"), false, false, false,
                       false);
    store.AddRecentFind(QStringLiteral("q"), false, QString(), false, false, false, false);
    const QList<TSavedSearchMenuItem> items = store.MenuItems();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].Tag, -1);
    // The ampersand is doubled so the menu shows it literally instead of treating it as a shortcut
    // marker.
    EXPECT_EQ(items[1].Caption, QStringLiteral("R&&D"));
    // Saved entries are tagged from 1000 and recent ones from 1. Rows tagged -1 carry no entry.
    EXPECT_EQ(items[1].Tag, 1000);
    EXPECT_EQ(items[2].Tag, -1);
    EXPECT_EQ(items[3].Tag, 1);
    EXPECT_EQ(store.ByTag(1000)->ReplaceVal, QStringLiteral("r"));
    EXPECT_EQ(store.ByTag(1)->FindVal, QStringLiteral("q"));
    // Tag 0, tag -1, the first unused tag of each range (2 and 1001) and 999, just below the saved
    // range, all resolve to nothing.
    for (int tag : {0, -1, 2, 1001, 999})
        EXPECT_EQ(store.ByTag(tag), nullptr) << tag;
}

} // namespace
