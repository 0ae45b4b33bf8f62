// The document memory file: exact sections, the keys written per setting.
#include "memorystate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder for the memory file. Text reads the file as UTF-8,
// removes any U+FEFF byte-order marks and surrounding whitespace, and returns an empty string when
// the file cannot be opened.
class MemoryFile : public ::testing::Test
{
protected:
    QString Ini() const { return Dir.filePath(QStringLiteral("memory.ini")); }
    QString Text() const
    {
        QFile f(Ini());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).trimmed() : QString();
    }
    QTemporaryDir Dir;
    // Default-constructed options. With these, the round-trip test writes and reads back every
    // key.
    TDocumentMemoryOptions All;
};

} // namespace

TEST_F(MemoryFile, RoundTripOfEveryKey)
{
    TDocumentMemory m;
    m.Cursor = 120;
    m.TopLine = 7;
    m.Bookmarks[0] = 3;
    m.Bookmarks[9] = 40;
    // Five folding strings, one of them empty. They are written under the keys IncCollapse,
    // DecCollapse, sVisible, sLineVisible and sExpanded, seen in the next test.
    m.Folding = {QStringLiteral("2,10"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral(""),
                 QStringLiteral("2")};
    m.PreviewFile = QStringLiteral("/site/index.htm");
    ASSERT_TRUE(WriteDocumentMemory(Ini(), QStringLiteral("/site/a.htm"), m, All, false));
    TDocumentMemory r;
    ASSERT_TRUE(ReadDocumentMemory(Ini(), QStringLiteral("/site/a.htm"), r));
    EXPECT_EQ(r.Cursor, 120);
    EXPECT_EQ(r.TopLine, 7);
    EXPECT_EQ(r.Bookmarks, m.Bookmarks);
    EXPECT_TRUE(r.HasFolding);
    EXPECT_EQ(r.Folding, m.Folding);
    EXPECT_EQ(r.PreviewFile, m.PreviewFile);
    // Sections are keyed by the document path, so reading a path that was never written returns
    // false.
    EXPECT_FALSE(ReadDocumentMemory(Ini(), QStringLiteral("/site/b.htm"), r));
}

TEST_F(MemoryFile, KeysFollowTheSettings)
{
    TDocumentMemory m;
    // Because the cursor is 0, neither Cursor nor TopLine=4 is written.
    m.Cursor = 0; // caret at the start: no Cursor, no TopLine
    m.TopLine = 4;
    m.Bookmarks[3] = 8;
    m.Folding.IncCollapse = QStringLiteral("1");
    TDocumentMemoryOptions noFold = All;
    // With folding turned off and a normal save (last argument false), the five folding keys are
    // still written but empty, even though IncCollapse holds "1".
    noFold.Folding = false;
    ASSERT_TRUE(WriteDocumentMemory(Ini(), QStringLiteral("/a.htm"), m, noFold, false));
    EXPECT_EQ(Text(), QStringLiteral("[/a.htm]\r\nBookmark3=8\r\nIncCollapse=\r\nDecCollapse=\r\nsVisible=\r\n"
                                     "sLineVisible=\r\nsExpanded="));
    // Bookmark 3 removed, the recovery tick's save (no folding keys).
    m.Bookmarks[3] = -1;
    m.Cursor = 5;
    // The recovery save (last argument true) writes no folding keys at all, and bookmark -1 writes
    // no Bookmark key. Cursor 5 brings back both Cursor and TopLine.
    ASSERT_TRUE(WriteDocumentMemory(Ini(), QStringLiteral("/a.htm"), m, All, true));
    EXPECT_EQ(Text(), QStringLiteral("[/a.htm]\r\nCursor=5\r\nTopLine=4"));
    // With all four options off, only the section header is written and PreviewFile is left out.
    TDocumentMemoryOptions none{false, false, false, false};
    m.PreviewFile = QStringLiteral("p.htm");
    ASSERT_TRUE(WriteDocumentMemory(Ini(), QStringLiteral("/a.htm"), m, none, true));
    EXPECT_EQ(Text(), QStringLiteral("[/a.htm]"));
}

TEST_F(MemoryFile, SectionsMatchTheExactPath)
{
    TDocumentMemory a, b;
    a.Cursor = 11;
    b.Cursor = 22;
    // Paths that differ only in case, that contain "]" and "=", or that contain non-ASCII letters
    // must each get their own section and be read back.
    const QStringList names{QStringLiteral("/site/Page.htm"), QStringLiteral("/site/page.htm"),
                            QStringLiteral("/we]ird/a=b.htm"), QStringLiteral("/\u00e9t\u00e9/\u0416.htm")};
    for (int i = 0; i < names.size(); ++i) {
        TDocumentMemory m;
        m.Cursor = 10 + i;
        ASSERT_TRUE(WriteDocumentMemory(Ini(), names[i], m, All, true));
    }
    for (int i = 0; i < names.size(); ++i) {
        TDocumentMemory r;
        ASSERT_TRUE(ReadDocumentMemory(Ini(), names[i], r)) << names[i].toStdString();
        EXPECT_EQ(r.Cursor, 10 + i) << names[i].toStdString();
    }
    // Rewriting one moves it to the end and keeps the others.
    TDocumentMemory m;
    m.Cursor = 99;
    // The rewritten section moves to the end of the file. TopLine=0 is written because the cursor
    // is not 0.
    ASSERT_TRUE(WriteDocumentMemory(Ini(), names[0], m, All, true));
    EXPECT_TRUE(Text().endsWith(QStringLiteral("[/site/Page.htm]\r\nCursor=99\r\nTopLine=0")));
    TDocumentMemory r;
    ASSERT_TRUE(ReadDocumentMemory(Ini(), names[1], r));
    // The path differing only in case keeps its own value, 11.
    EXPECT_EQ(r.Cursor, 11);
}

// Writing is refused for a "*" name, for a name with a line break, and for an empty memory-file
// path. The first two leave no file on disk.
TEST_F(MemoryFile, UntitledDocumentsWriteNothing)
{
    TDocumentMemory m;
    m.Cursor = 5;
    EXPECT_FALSE(WriteDocumentMemory(Ini(), QStringLiteral("*.htm"), m, All, false));
    EXPECT_FALSE(WriteDocumentMemory(Ini(), QStringLiteral("/a\nb.htm"), m, All, false));
    EXPECT_FALSE(QFile::exists(Ini()));
    EXPECT_FALSE(WriteDocumentMemory(QString(), QStringLiteral("/a.htm"), m, All, false)) << "no settings folder";
}

// A stored cursor must be greater than 0 and at most the text length. A top line must be from 1 to
// the line count minus 1. A bookmark must be from 0 to the line count minus 1.
TEST(MemoryFits, StoredValuesAreRangeChecked)
{
    EXPECT_FALSE(MemoryCursorFits(0, 10));
    EXPECT_TRUE(MemoryCursorFits(9, 10));
    EXPECT_TRUE(MemoryCursorFits(10, 10)) << "a caret at the very end";
    EXPECT_FALSE(MemoryCursorFits(11, 10)) << "a file shortened outside";
    EXPECT_FALSE(MemoryTopLineFits(0, 5));
    EXPECT_TRUE(MemoryTopLineFits(4, 5));
    EXPECT_FALSE(MemoryTopLineFits(5, 5));
    EXPECT_TRUE(MemoryBookmarkFits(0, 3));
    EXPECT_TRUE(MemoryBookmarkFits(2, 3));
    EXPECT_FALSE(MemoryBookmarkFits(3, 3)) << "a bookmark past the end";
    EXPECT_FALSE(MemoryBookmarkFits(-1, 3));
}

TEST(MemoryFits, ACaretIsHeldInsideTheFilesText)
{
    struct TCase
    {
        const char *Text;
        int Line, Column, Offset;
        const char *Why;
    };
    const TCase cases[] = {
        {"ab\ncd\n", 0, 1, 1, "inside the first line"},
        {"ab\ncd\n", 1, 2, 6, "line breaks count 2 whatever the file's"},
        {"ab\r\ncd\r\n", 1, 2, 6, "CR LF as well"},
        {"ab\rcd", 1, 1, 5, "a lone CR ends a line"},
        {"ab\ncd\n", 2, 0, 8, "the very end: the empty line after the final break"},
        {"ab\ncd\n", 9, 4, 8, "a line past the text goes on its last line"},
        {"ab\ncdef", 7, 9, 8, "and to that line's end"},
        {"ab\ncd", 0, 9, 2, "a column past the end of its line"},
        {"", 3, 3, 0, "an empty file"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(MemoryOffsetInText(QString::fromLatin1(c.Text), c.Line, c.Column), c.Offset) << c.Why;
}
