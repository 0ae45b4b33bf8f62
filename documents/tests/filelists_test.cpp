// File lists: written in UTF-8 with CR LF, read in any of the older forms.
#include "filelists.h"
#include "filenames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Prefixes the bytes FF FE to the string's raw UTF-16 code units, two bytes per QChar, in the
// host's byte order. This gives ParseFileList a marked UTF-16 input.
static QByteArray Utf16(const QString &S)
{
    return QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char *>(S.utf16()), S.size() * 2);
}

// Each case is a different byte form of the same list, and ParseFileList must return the same
// paths for all of them. The case name is streamed into the failure message so a failing form can
// be identified. The empty input yields an empty list rather than one empty entry.
TEST(FileLists, ReadInEveryEncodingAndLineBreak)
{
    // This is the expected result for every non-empty case. The é has to come back intact whether
    // it arrived as C3 A9, as the single byte E9 or as a UTF-16 unit.
    const QStringList two{QStringLiteral("/site/caf\u00e9.htm"), QStringLiteral("/site/b.css")};
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QStringList expected;
    } cases[] = {
        {"UTF-8 with BOM, CR LF", QByteArray("\xef\xbb\xbf/site/caf\xc3\xa9.htm\r\n/site/b.css\r\n"), two},
        {"UTF-8 without BOM, LF", QByteArray("/site/caf\xc3\xa9.htm\n/site/b.css\n"), two},
        {"windows-1252, CR", QByteArray("/site/caf\xe9.htm\r/site/b.css\r"), two},
        {"no final break", QByteArray("/site/caf\xc3\xa9.htm\r\n/site/b.css"), two},
        {"blank lines", QByteArray("\r\n/site/caf\xc3\xa9.htm\r\n\r\n  \r\n/site/b.css\r\n\r\n"), two},
        {"UTF-16LE with BOM", Utf16(QStringLiteral("/site/caf\u00e9.htm\r\n/site/b.css\r\n")), two},
        {"empty", QByteArray(), {}},
    };
    // Each case is checked on its own, so one failing encoding does not hide the others.
    for (const Case &c : cases)
        EXPECT_EQ(ParseFileList(c.bytes), c.expected) << c.what;
}

// The list goes into sub/dir, which does not exist yet, and WriteFileList must still succeed. The
// expected bytes show the layout: each entry in UTF-8 with no mark, each followed by CR LF,
// including the last.
TEST(FileLists, WrittenInUtf8WithoutMarkSoEveryPathSurvives)
{
    QTemporaryDir tmp;
    // This holds Cyrillic, Latin and CJK characters, plus a recovery line whose ';' must pass
    // through untouched.
    const QStringList entries{QStringLiteral("/home/\u0416\u00e9/\u4e2d.htm"), QStringLiteral("*.htm;Untitled1.htm")};
    const QString file = tmp.filePath(QStringLiteral("sub/dir/list.flist"));
    ASSERT_TRUE(WriteFileList(file, entries));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, entries.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    QStringList back;
    ASSERT_TRUE(ReadFileList(file, back));
    EXPECT_EQ(back, entries);
    // A failed read returns false and empties the output list, even though it still held the
    // entries from the read just before.
    EXPECT_FALSE(ReadFileList(tmp.filePath(QStringLiteral("missing.flist")), back));
    EXPECT_TRUE(back.isEmpty());
}

// FileNameFromBytes turns the non-UTF-8 byte E9 into a QString that FileNameBytes can turn back
// into that same byte. A list holding such a name is written behind the EF BB BF mark. That name
// keeps its raw E9 while the other entries are plain UTF-8; for example, Ж becomes D0 96.
TEST(FileLists, ANameThatIsNotUtf8KeepsItsBytesBehindAMark)
{
    QTemporaryDir tmp;
    const QStringList entries{FileNameFromBytes("/site/caf\xE9.htm"), QStringLiteral("/site/\u0416.css"),
                              QStringLiteral("*.htm;Untitled1.htm")};
    const QByteArray expected("\xEF\xBB\xBF/site/caf\xE9.htm\r\n/site/\xD0\x96.css\r\n*.htm;Untitled1.htm\r\n");
    EXPECT_EQ(FileListBytes(entries), expected);
    const QString file = tmp.filePath(QStringLiteral("tabs.dat"));
    ASSERT_TRUE(WriteFileList(file, entries));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    QStringList back;
    ASSERT_TRUE(ReadFileList(file, back));
    EXPECT_EQ(back, entries);
    ASSERT_FALSE(back.isEmpty());
    EXPECT_EQ(FileNameBytes(back.first()), QByteArray("/site/caf\xE9.htm"));
    // A list whose own name (and folder) is not UTF-8 is written and read
    // under that very name.
    const QByteArray folder = FileNameBytes(tmp.path()) + "/d\xE9";
    // The folder is made from raw bytes, so its name contains E9, which is not valid UTF-8.
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QString rawList = FileNameFromBytes(folder + "/caf\xE9.flist");
    ASSERT_TRUE(WriteFileList(rawList, entries));
    QByteArray raw;
    ASSERT_TRUE(ReadWholeFile(rawList, raw));
    EXPECT_EQ(raw, expected);
    struct stat st;
    // EF BF BD is the UTF-8 form of U+FFFD. No folder with the E9 swapped for it may exist, which
    // shows the list went to the exact raw path.
    EXPECT_NE(::stat((FileNameBytes(tmp.path()) + "/d\xEF\xBF\xBD").constData(), &st), 0);
    back.clear();
    ASSERT_TRUE(ReadFileList(rawList, back));
    EXPECT_EQ(back, entries);
    ::unlink((folder + "/caf\xE9.flist").constData());
    ::rmdir(folder.constData());
    // Without a mark the same bytes are an older list in windows-1252.
    EXPECT_EQ(ParseFileList(expected.mid(3)).value(0), QStringLiteral("/site/caf\u00e9.htm"));
}

// Relative entries are joined to the list's folder and normalized, so x/../b becomes b. Absolute
// paths, FTP::site| entries and recovery lines are returned unchanged.
TEST(FileLists, RelativeEntriesComeFromTheListsFolder)
{
    EXPECT_EQ(ResolveListEntry(QStringLiteral("a.htm"), QStringLiteral("/site")), QStringLiteral("/site/a.htm"));
    EXPECT_EQ(ResolveListEntry(QStringLiteral("../b/c.css"), QStringLiteral("/site/x")),
              QStringLiteral("/site/b/c.css"));
    EXPECT_EQ(ResolveListEntry(QStringLiteral("/abs/a.htm"), QStringLiteral("/site")), QStringLiteral("/abs/a.htm"));
    EXPECT_EQ(ResolveListEntry(QStringLiteral("FTP::site|/a.htm"), QStringLiteral("/site")),
              QStringLiteral("FTP::site|/a.htm"));
    EXPECT_EQ(ResolveListEntry(QStringLiteral("*.htm;Untitled1.htm"), QStringLiteral("/site")),
              QStringLiteral("*.htm;Untitled1.htm"));
}

// An untitled entry starting with "*." is split at its first ';' into Name and Caption. A path
// keeps its ';' in Name, and its Caption is the file's own name.
TEST(FileLists, RecoveryEntries)
{
    TRecoveryListEntry e = ParseRecoveryListEntry(QStringLiteral("*.htm;Untitled1.htm"));
    EXPECT_EQ(e.Name, QStringLiteral("*.htm"));
    EXPECT_EQ(e.Caption, QStringLiteral("Untitled1.htm"));
    e = ParseRecoveryListEntry(QStringLiteral("*.htm;a;b"));
    EXPECT_EQ(e.Caption, QStringLiteral("a;b")) << "the caption is everything after the first ';'";
    e = ParseRecoveryListEntry(QStringLiteral("/site/x;y.htm"));
    EXPECT_EQ(e.Name, QStringLiteral("/site/x;y.htm")) << "a titled name may hold ';'";
    EXPECT_EQ(e.Caption, QStringLiteral("x;y.htm"));
    // RecoveryListLine is the inverse of the untitled case above: Name, then ';', then Caption.
    EXPECT_EQ(RecoveryListLine(QStringLiteral("*.css"), QStringLiteral("Untitled2.css")),
              QStringLiteral("*.css;Untitled2.css"));
}
