/*
 * Tests TMemDataFile, an INI-style file held in memory, with Google Test. The areas covered are
 * section and name=value parsing, in-place edits, typed reads and writes, encoding detection on
 * load and save, and file errors. Each test builds a file in one of two ways: from a string list
 * through the fixture's Parse helper, or by writing bytes into the fixture's temporary folder and
 * loading them by path. Edits stay in memory until UpdateFile, so every check of bytes on disk
 * comes after that call. The last test covers ReadDataFileSectionText and ForceDirectoryPath.
 */
#include "datafile.h"
#include "filenames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same in the checks below.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper only returns from this helper, not from the calling test, which
    // then goes on with whatever the file holds.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// TEST_DATA_DIR is a string literal joined with the relative path at compile time; tests that save
// copy the fixture first, so the source file is never rewritten.
QString FixturePath() { return QStringLiteral(TEST_DATA_DIR "/texts/mixed.ini"); }

class DataFileTest : public ::testing::Test
{
protected:
    // QTemporaryDir deletes itself and its content with the fixture, and Google Test makes a new
    // fixture per test, so each test starts with an empty folder.
    QTemporaryDir dir;
    QString Path(const QString &name) const { return dir.filePath(name); }

    // A data file parsed from the given lines, not tied to a file on disk.
    static std::unique_ptr<TMemDataFile> Parse(const QStringList &lines)
    {
        auto f = std::make_unique<TMemDataFile>(QString());
        f->SetStrings(lines);
        return f;
    }
};

TEST_F(DataFileTest, ParsesSectionsLinesAndLookups)
{
    // The lines cover every case the parser tells apart: a line before any header, an indented
    // bracket line that is not a header, a name with a trailing blank, a bare line without '=', a
    // comment, an empty line, an empty header, and a repeated header in other case.
    auto f = Parse({"before header", "[A]", "key=1", " [not a header]", "Spaced = v", "bare", "; comment", "",
                    "KEY=second", "[]", "x=empty name section", "[a]", "key=from repeated", "[Empty]"});

    QStringList sections;
    f->ReadSections(sections);
    // Headers are listed in file order with duplicates kept, including the empty name and the
    // header with no lines; the lead-in line belongs to no section.
    EXPECT_EQ(sections, QStringList({"A", "", "a", "Empty"}));

    QStringList values;
    f->ReadSectionValues("a", values); // case-insensitive, the first of the repeated names
    // Comment and empty lines are left out, while the indented bracket line and the bare line are
    // returned as they stand.
    EXPECT_EQ(values, QStringList({"key=1", " [not a header]", "Spaced = v", "bare", "KEY=second"}));
    QStringList names;
    f->ReadSection("A", names);
    // A name is the text before '=' with its blanks kept; lines without '=' give an empty name, as
    // the bracket line and the bare line show.
    EXPECT_EQ(names, QStringList({"key", "", "Spaced ", "", "KEY"}));

    const struct
    {
        const char *section, *ident, *expected;
    } reads[] = {
        {"A", "key", "1"},             // first line of that name; repeated section never read
        {"a", "KEY", "1"},             // names ignore case
        {"A", "Spaced", "default"},    // the name keeps its blank
        {"A", "Spaced ", " v"},        // and so does the value
        {"A", "bare", "default"},      // bare lines are never found
        {"A", "; comment", "default"}, // comments are invisible
        {"", "x", "empty name section"},
        {"Missing", "key", "default"},
    };
    // The streamed section and name label the failing row, since one assertion serves the whole
    // table.
    for (const auto &r : reads)
        EXPECT_EQ(f->ReadString(r.section, r.ident, "default"), QString::fromUtf8(r.expected))
            << r.section << "/" << r.ident;

    EXPECT_TRUE(f->SectionExists("A"));
    EXPECT_FALSE(f->SectionExists("Empty")); // a header without lines counts as missing
    EXPECT_FALSE(f->SectionExists("Missing"));
    EXPECT_TRUE(f->ValueExists("A", ""));     // a bare line has an empty name
    EXPECT_TRUE(f->ValueExists("A", "spaced "));
    // The lead-in line stays in the file but no section lookup can reach it.
    EXPECT_FALSE(f->ValueExists("A", "before header"));
}

TEST_F(DataFileTest, WritesReplaceAppendAndDelete)
{
    auto f = Parse({"[S]", "a=1", "bare", "b=2"});
    f->WriteString("s", "A", "10"); // replaces the first line named a, in place
    f->WriteValue("S", "b");        // the value line b turns into the bare name
    f->WriteValue("S", "bare");     // an identical bare line is not looked for
    f->WriteString("New", "k", "v");
    f->DeleteKey("S", "bare");      // bare lines cannot be deleted by name
    QStringList lines;
    f->ReadSectionValues("S", lines);
    // Trace: a=1 became A=10 in its place, the bare line stayed, b=2 became b, and the second bare
    // line was appended at the end of the section; DeleteKey left both bare lines.
    EXPECT_EQ(lines, QStringList({"A=10", "bare", "b", "bare"}));
    EXPECT_EQ(f->ReadString("New", "k", ""), "v");

    f->DeleteKey("S", "a");
    f->RenameSection("S", "T");
    f->EraseSection("New");
    f->EraseSection("Missing");
    QStringList all;
    f->GetStrings(all);
    // GetStrings returns the whole file: S renamed to T without a, New removed entirely, erasing
    // Missing changed nothing, and the list ends with an empty line.
    EXPECT_EQ(all, QStringList({"[T]", "bare", "b", "bare", ""}));
}

TEST_F(DataFileTest, TypedReadsAndWrites)
{
    // Integers accept a sign and a 0x, 0X or $ hex prefix, so 0x1F and $1F both give 31. Trailing
    // junk, an empty value, a bare prefix or a value outside int range give the default 7.
    auto f = Parse({"[N]", "hex=0x1F", "dollar=$1F", "upper=0X10", "neg=-5", "junk=12abc", "empty=", "short=0x",
                    "zero=0", "two=2", "yes=yes", "big=99999999999"});
    const struct
    {
        const char *ident;
        int expected;
    } ints[] = {{"hex", 31}, {"dollar", 31}, {"upper", 16}, {"neg", -5}, {"junk", 7},
                {"empty", 7}, {"short", 7}, {"missing", 7}, {"big", 7}};
    for (const auto &c : ints)
        EXPECT_EQ(f->ReadInteger("N", c.ident, 7), c.expected) << c.ident;

    // ReadBool reads 0 as false and other numbers as true; non-numeric text returns the default,
    // which is why yes follows whichever default is passed.
    EXPECT_FALSE(f->ReadBool("N", "zero", true));
    EXPECT_TRUE(f->ReadBool("N", "two", false));
    EXPECT_TRUE(f->ReadBool("N", "yes", true));
    EXPECT_FALSE(f->ReadBool("N", "yes", false));

    // The values test precision: milliseconds in the time, 0.1 with no exact binary form, and an
    // exponent near the double limit. Each read must return exactly what was written.
    const QDate date(2026, 2, 28);
    const QTime time(23, 59, 58, 125);
    const QDateTime stamp(date, QTime(7, 5, 0));
    f->WriteDate("T", "d", date);
    f->WriteTime("T", "t", time);
    f->WriteDateTime("T", "dt", stamp);
    f->WriteFloat("T", "f", 0.1);
    f->WriteFloat("T", "g", -2.5e300);
    f->WriteInteger("T", "i", -42);
    f->WriteBool("T", "b", true);
    EXPECT_EQ(f->ReadDate("T", "d", QDate()), date);
    EXPECT_EQ(f->ReadTime("T", "t", QTime()), time);
    EXPECT_EQ(f->ReadDateTime("T", "dt", QDateTime()), stamp);
    EXPECT_EQ(f->ReadFloat("T", "f", 0), 0.1);
    EXPECT_EQ(f->ReadFloat("T", "g", 0), -2.5e300);
    EXPECT_EQ(f->ReadInteger("T", "i", 0), -42);
    // WriteBool stores true as the text 1, checked here as a raw string.
    EXPECT_EQ(f->ReadString("T", "b", ""), "1");

    f->WriteString("T", "bad", "not a date");
    // Unparsable or missing values give back the default for typed reads as well.
    EXPECT_EQ(f->ReadDate("T", "bad", date), date);
    EXPECT_EQ(f->ReadFloat("T", "bad", 1.5), 1.5);
    EXPECT_EQ(f->ReadTime("T", "empty", time), time);
}

TEST_F(DataFileTest, FixtureRoundTripKeepsCommentsRepeatedSectionsAndNonLatinText)
{
    const QString path = Path("mixed.ini");
    // Copying lets UpdateFile rewrite the file without touching the test data.
    ASSERT_TRUE(QFile::copy(FixturePath(), path));
    {
        // The inner scope ends f's life before the saved bytes are read back.
        TMemDataFile f(path);
        // Section lookup ignores case, so GENERAL below finds General.
        EXPECT_EQ(f.ReadString("General", "Name", ""), QStringLiteral(u"Вельлумо"));
        EXPECT_EQ(f.ReadString("GENERAL", "Emoji", ""), QStringLiteral(u"😀 世界"));
        QStringList paths;
        f.ReadSectionValues("Paths", paths);
        EXPECT_EQ(paths, QStringList({"/usr/share/one", QStringLiteral(u"/opt/двa")}));
        f.WriteString("General", "Name", QStringLiteral(u"Ἑλλάς"));
        f.UpdateFile();
    }
    const QByteArray written = ReadBytes(path);
    // The fragments carry CRLF line ends and check that comments, the stray lead-in line and the
    // repeated lower-case section all survive the rewrite.
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF")) << "read with a byte-order mark, written with one";
    for (const char *kept : {"; file comment before any section\r\n", "stray line before header\r\n",
                             "; comment inside a section\r\n", "; about the paths\r\n[Paths]",
                             "[general]\r\nName=second section, never read\r\n", "; closing comment\r\n"})
        EXPECT_TRUE(written.contains(kept)) << kept;

    TMemDataFile again(path);
    EXPECT_EQ(again.ReadString("General", "Name", ""), QStringLiteral(u"Ἑλλάς"));
    // The name is looked up with its trailing blank, and the value keeps its leading blank.
    EXPECT_EQ(again.ReadString("General", "Title ", ""), " spaced");
    QStringList sections;
    again.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"General", "Paths", "general", "Empty"}));

    // A second rewrite of our own output changes nothing.
    again.WriteString("General", "Name", "x");
    // Writing another value and then the original back leaves the text unchanged, so the second
    // save must give identical bytes.
    again.WriteString("General", "Name", QStringLiteral(u"Ἑλλάς"));
    again.UpdateFile();
    EXPECT_EQ(ReadBytes(path), written);
}

TEST_F(DataFileTest, EncodingIsDetectedAndKeptWhenItHoldsEveryCharacter)
{
    const QByteArray bomUtf8("\xEF\xBB\xBF");
    // The explicit length is needed because the literal holds zero bytes, which would end a plain
    // char* conversion; 20 bytes are ten UTF-16LE units.
    const QByteArray utf16le = QByteArray("\xFF\xFE") + QByteArray("[\0S\0]\0\r\0\n\0v\0=\0\xE9\0\r\0\n\0", 20);
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString expectedRead;
        QString written;
        QByteArray expectedPrefix; // the written file starts with this
    } cases[] = {
        {"windows-1252 keeps its encoding", "[S]\r\nv=caf\xE9\r\n", QStringLiteral(u"café"), QStringLiteral(u"é€"),
         "[S]\r\nv=\xE9\x80"},
        {"windows-1252 that cannot hold the text becomes UTF-8 with BOM", "[S]\nv=caf\xE9\n", QStringLiteral(u"café"),
         QStringLiteral(u"Ж"), bomUtf8 + "[S]\nv=\xD0\x96"},
        {"UTF-8 without BOM stays so", "[S]\rv=\xD0\x96\r", QStringLiteral(u"Ж"), QStringLiteral(u"Ω"),
         "[S]\rv=\xCE\xA9"},
        {"UTF-8 with BOM", bomUtf8 + "[S]\r\nv=\xD0\x96\r\n", QStringLiteral(u"Ж"), QStringLiteral(u"Ω"),
         bomUtf8 + "[S]\r\nv=\xCE\xA9"},
        {"UTF-16LE with BOM", utf16le, QStringLiteral(u"é"), QStringLiteral(u"Ω"),
         QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0v\0=\0\xA9\x03", 18)},
        {"ASCII gaining non-Latin text becomes UTF-8 with BOM", "[S]\r\nv=plain\r\n", QStringLiteral("plain"),
         QStringLiteral(u"日本"), bomUtf8 + "[S]\r\nv=\xE6\x97\xA5"},
        {"UTF-8 with BOM keeps a file name that is not UTF-8 byte for byte", bomUtf8 + "[S]\r\nv=caf\xE9 \xD0\x96\r\n",
         FileNameFromBytes("caf\xE9 \xD0\x96"), FileNameFromBytes("/x/na\xEFve \xCE\xA9"),
         bomUtf8 + "[S]\r\nv=/x/na\xEFve \xCE\xA9\r\n"},
        {"UTF-8 without BOM gaining such a name takes a BOM", "[S]\rv=\xD0\x96\r", QStringLiteral(u"Ж"),
         FileNameFromBytes("caf\xE9"), bomUtf8 + "[S]\rv=caf\xE9\r"},
        {"windows-1252 gaining such a name becomes UTF-8 with BOM", "[S]\r\nv=caf\xE9\r\n", QStringLiteral(u"café"),
         FileNameFromBytes("caf\xE9"), bomUtf8 + "[S]\r\nv=caf\xE9\r\n"},
    };
    // The cases show the rules. The detected encoding and line ends are kept while every new
    // character fits, so é and € stay single bytes in windows-1252; otherwise the file becomes
    // UTF-8 with BOM. Text from FileNameFromBytes keeps raw bytes such as caf\xE9, and only a BOM
    // file stores them.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one path; WriteBytes truncates it, so nothing from an earlier case
        // remains.
        const QString path = Path("enc.ini");
        WriteBytes(path, c.bytes);
        TMemDataFile f(path);
        EXPECT_EQ(f.ReadString("S", "v", ""), c.expectedRead);
        f.WriteString("S", "v", c.written);
        f.UpdateFile();
        // On failure the whole file is printed as hex bytes.
        EXPECT_TRUE(ReadBytes(path).startsWith(c.expectedPrefix)) << ReadBytes(path).toHex(' ').toStdString();
        // A fresh object reads the file again, proving the saved encoding decodes back to the
        // written text.
        EXPECT_EQ(TMemDataFile(path).ReadString("S", "v", ""), c.written);
    }
}

TEST_F(DataFileTest, GivenUtf8EncodingReadsLegacyBytesAndWritesUtf8WithBom)
{
    const QString path = Path("savedsearches.ini");
    WriteBytes(path, "[Search]\r\nfind=na\xEFve\r\n");
    // With Utf8 given, bytes that are not valid UTF-8 still read as windows-1252, so \xEF reads as
    // ï and is saved as C3 AF.
    TMemDataFile f(path, QStringConverter::Utf8);
    EXPECT_EQ(f.ReadString("Search", "find", ""), QStringLiteral(u"naïve"));
    f.WriteString("Search", "other", "x");
    f.UpdateFile();
    // The saved file gains a BOM, keeps CRLF, and ends with an empty line after the last section.
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBF[Search]\r\nfind=na\xC3\xAFve\r\nother=x\r\n\r\n"));

    // A byte-order mark of another encoding wins over the given one.
    WriteBytes(path, QByteArray("\xFF\xFE[\0S\0]\0\n\0k\0=\0\x16\x04", 16));
    EXPECT_EQ(TMemDataFile(path, QStringConverter::Utf8).ReadString("S", "k", ""), QStringLiteral(u"Ж"));

    const QString fresh = Path("new.ini");
    // A file that did not exist is saved as UTF-8 with BOM and CRLF line ends.
    TMemDataFile n(fresh);
    n.WriteString("S", "k", QStringLiteral(u"Ж"));
    n.UpdateFile();
    EXPECT_EQ(ReadBytes(fresh), QByteArray("\xEF\xBB\xBF[S]\r\nk=\xD0\x96\r\n\r\n"));
}

TEST_F(DataFileTest, WritesOnlyWhenChanged)
{
    const QString path = Path("a.ini");
    WriteBytes(path, "[S]\nk=1\n");
    TMemDataFile reader(path);
    // Both objects load the file before either one saves.
    TMemDataFile writer(path);
    writer.WriteString("S", "k", "2");
    writer.UpdateFile();
    reader.WriteString("S", "k", "1"); // same value: nothing changed
    reader.UpdateFile();               // so the writer's change survives
    EXPECT_EQ(TMemDataFile(path).ReadString("S", "k", ""), "2");

    TMemDataFile missing(Path("missing.ini"));
    missing.UpdateFile(); // a file that does not exist yet is written even when empty
    EXPECT_TRUE(QFile::exists(Path("missing.ini")));
}

TEST_F(DataFileTest, FileErrorsRaiseAndLeaveNoPartialFile)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_THROW(TMemDataFile f(Path("sub")), EDataFileError); // a folder cannot be read as a file

    TMemDataFile f(Path("no/such/folder/x.ini"));
    f.WriteString("S", "k", "v");
    // The parent folders do not exist, so the save fails.
    EXPECT_THROW(f.UpdateFile(), EDataFileError);
    EXPECT_TRUE(f.Modified()); // the change is not lost and can be saved elsewhere
    // With false the held lines are kept and only moved to the new path, so the pending change is
    // saved there.
    f.Rename(Path("x.ini"), false);
    f.UpdateFile();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"x.ini"})); // no temporary left behind

    // With true the content of the new path replaces the held lines; a missing file leaves no
    // sections.
    f.Rename(Path("absent.ini"), true);
    QStringList sections;
    f.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());
}

TEST_F(DataFileTest, SectionTextAndFolderHelpers)
{
    // The list starts with a stale entry to show it is replaced rather than appended to.
    QStringList list{"stale"};
    // Section names match without case, and each line is followed by CRLF.
    EXPECT_EQ(ReadDataFileSectionText(FixturePath(), "paths", &list),
              QStringLiteral(u"/usr/share/one\r\n/opt/двa\r\n"));
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(ReadDataFileSectionText(FixturePath(), "Missing"), QString());
    // A missing file gives an empty string and also clears the list.
    EXPECT_EQ(ReadDataFileSectionText(Path("none.ini"), "Paths", &list), QString());
    EXPECT_TRUE(list.isEmpty());

    const QString deep = Path("one/two/three/");
    // Given a path with a trailing separator, all three levels are created in one call.
    ForceDirectoryPath(deep);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    ForceDirectoryPath(deep); // already there
    // An empty path is accepted without an error.
    ForceDirectoryPath(QString());
    EXPECT_TRUE(QFileInfo(deep).isDir());
}

} // namespace
