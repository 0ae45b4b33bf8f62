/*
 * Checks the INI section format (its parsing, serializing, accepted encodings and file updates)
 * and TRegistry, which keeps registry-style keys and typed values in such a file. A global
 * environment points XDG_CONFIG_HOME at a temporary folder before any test runs, so the default
 * registry path lands there. RegistryTest points the registry at a file in its own temporary
 * folder, and calling SetRegistryFilePath again makes TRegistry forget its loaded tree and read
 * the file anew, which is how the tests prove that values went to disk. File-level helpers read
 * raw bytes and permission bits to check what was written.
 */
#include "filenames.h"
#include "inisections.h"
#include "registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// No test of this program may reach the user's own registry file.
class PrivateConfigHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // SetUp of a global environment runs before every test, so even the first default path is
        // derived from this folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
        // An empty path means the default, which (as DefaultPathFollowsConfigHome shows) is built
        // from XDG_CONFIG_HOME.
        SetRegistryFilePath(QString());
    }

private:
    QTemporaryDir m_dir;
};
// Registered during static initialisation; gtest takes ownership of the environment, so the
// temporary folder lives until the run ends.
const auto *const configHome = ::testing::AddGlobalTestEnvironment(new PrivateConfigHome);

QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    // A missing file and an empty file both yield an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    // ASSERT in a void helper only returns from the helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

mode_t ModeOf(const QString &Path)
{
    struct stat st {};
    ::stat(QFile::encodeName(Path).constData(), &st);
    return st.st_mode & 0777;
}

TEST(IniSections, ParsesTheLineFormat)
{
    const QString text = QStringLiteral(
        "stray=before any section\r\n"
        "  [First]  \r\n"
        "; a comment\n"
        "  Name  =  some value  \n"
        "\n"
        "a line without equals\n"
        "Empty=\n"
        "x=a=b\n"
        "[ second ]\n"
        "NAME=again\n"
        "[FIRST]\n"
        "More=1\n");
    const TIniSections t = TIniSections::Parse(text);
    // The line before any section is dropped; "[FIRST]" merges into "First" with its first
    // spelling kept, and "[ second ]" is trimmed.
    ASSERT_EQ(t.SectionNames(), (QStringList{"First", "second"}));
    const TIniSection *first = t.Section(QStringLiteral("first"));
    ASSERT_NE(first, nullptr);
    // Value names keep their first spelling and their order of appearance, including More from the
    // merged "[FIRST]" section.
    EXPECT_EQ(first->ValueNames(), (QStringList{"Name", "Empty", "x", "More"}));
    EXPECT_EQ(*first->Value(QStringLiteral("NAME")), QStringLiteral("some value"));
    EXPECT_EQ(*first->Value(QStringLiteral("x")), QStringLiteral("a=b"));
    EXPECT_EQ(*first->Value(QStringLiteral("Empty")), QString());
    // The bare line is kept in its place and names no value.
    EXPECT_EQ(first->Lines[1].Name, QStringLiteral("a line without equals"));
    EXPECT_FALSE(first->Lines[1].IsValue);
    // Serializing writes "\n" endings, trimmed names and values, no comments, and a blank line
    // after each section.
    EXPECT_EQ(t.Serialize(), QStringLiteral("[First]\nName=some value\na line without equals\nEmpty=\nx=a=b\nMore=1\n\n"
                                             "[second]\nNAME=again\n\n"));
}

TEST(IniSections, DecodesEveryAcceptedEncoding)
{
    const QString expected = QStringLiteral("[K]\nv=Grüße €\n");
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + expected.toUtf8()},
        {"UTF-8 without mark", expected.toUtf8()},
        {"windows-1252", QByteArray("[K]\nv=Gr\xFC\xDF" "e \x80\n")},
        {"UTF-16 LE with mark", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(expected.utf16()), expected.size() * 2)},
    };
    // The third case is bytes that are not valid UTF-8, yet it decodes to the same text.
    for (const Case &c : cases)
        EXPECT_EQ(DecodeSettingsBytes(c.bytes), expected) << c.what;
    // Writing always gives UTF-8 with a byte-order mark, whatever encoding was read.
    EXPECT_EQ(EncodeSettingsText(expected), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
}

TEST(IniSections, AFileNameThatIsNotUtf8KeepsItsBytesAndEveryOtherValueStaysUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/names.dat";
    // The name's byte that is not UTF-8 is kept inside the QString, so it can be written back as
    // the same byte.
    const QString raw = FileNameFromBytes("/home/u/caf\xE9.html");
    ASSERT_TRUE(UpdateIniSectionsFile(path, [&](TIniSections &t) {
        t.SetValue("MRU", "0", raw);
        t.SetValue("MRU", "1", QStringLiteral("/home/u/Grüße.html"));
    }));
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.contains("0=/home/u/caf\xE9.html\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("1=/home/u/Gr\xC3\xBC\xC3\x9F" "e.html\n")) << bytes.constData();
    TIniSections back;
    ASSERT_TRUE(LoadIniSectionsFile(path, back));
    ASSERT_TRUE(back.Section("MRU"));
    EXPECT_EQ(FileNameBytes(*back.Section("MRU")->Value("0")), QByteArray("/home/u/caf\xE9.html"));
    EXPECT_EQ(*back.Section("MRU")->Value("1"), QStringLiteral("/home/u/Grüße.html"));
    // A reader of plain UTF-8 loses that one name only.
    const QString plain = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(plain.contains(QStringLiteral("1=/home/u/Grüße.html\n")));
    EXPECT_TRUE(plain.contains(QStringLiteral("0=/home/u/caf\uFFFD.html\n")));
}

TEST(IniSections, UpdateWritesOnlyChangesPrivatelyAndRefusesUnreadableFiles)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/sub/file.dat";
    TIniSections result;
    // The missing "sub" folder is created, and the new file gets owner-only mode.
    ASSERT_TRUE(UpdateIniSectionsFile(path, [](TIniSections &t) { t.SetValue("S", "n", QStringLiteral("Ωmega")); }, &result));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ReadAll(path), QByteArray("\xEF\xBB\xBF[S]\nn=\xCE\xA9mega\n\n"));

    // An old file in another encoding is left untouched when nothing changes.
    WriteAll(path, "[S]\nn=caf\xE9\n");
    // An update that changes nothing does not rewrite the file, yet result still holds its decoded
    // content.
    ASSERT_TRUE(UpdateIniSectionsFile(path, [](TIniSections &) {}, &result));
    EXPECT_EQ(ReadAll(path), QByteArray("[S]\nn=caf\xE9\n"));
    // Section and value lookups ignore case.
    EXPECT_EQ(*result.Section("s")->Value("N"), QStringLiteral("café"));

    // A file that exists but cannot be read is never replaced.
    if (::geteuid() != 0) {
        ::chmod(QFile::encodeName(path).constData(), 0);
        QString error;
        EXPECT_FALSE(UpdateIniSectionsFile(path, [](TIniSections &t) { t.SetValue("S", "n", "x"); }, nullptr, &error));
        EXPECT_FALSE(error.isEmpty());
        ::chmod(QFile::encodeName(path).constData(), 0600);
        // The refused update left the old bytes in place.
        EXPECT_EQ(ReadAll(path), QByteArray("[S]\nn=caf\xE9\n"));
    }
}

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The "reg" folder does not exist yet, so the first write has to create it.
        path = dir.path() + "/reg/registry.dat";
        SetRegistryFilePath(path);
    }
    // Goes back to the default path, so that later tests do not use this folder once it is
    // deleted.
    void TearDown() override { SetRegistryFilePath(QString()); }

    QTemporaryDir dir;
    QString path;
};

TEST_F(RegistryTest, DefaultPathFollowsConfigHome)
{
    SetRegistryFilePath(QString());
    // The default is the config home, then a fixed folder, then registry.dat.
    EXPECT_EQ(RegistryFilePath(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/Dorwen Harrowmere/registry.dat");
}

TEST_F(RegistryTest, TypedValuesRoundTripThroughTheFile)
{
    const QString text = QStringLiteral("  leading, trailing  \r\nline two\t\\ \"quoted\" = [x] ;y Ünï €");
    const QDateTime date(QDate(2024, 2, 29), QTime(13, 45, 12, 250));
    const QByteArray binary("\x00\x01\xFE\xFF", 4);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Dorwen Harrowmere\\Test", true));
        // A name with spaces, '=' and '[' survives the file.
        reg.WriteString(" odd=name[ ", text);
        reg.WriteString("Empty", QString());
        reg.WriteInteger("Min", INT32_MIN);
        reg.WriteInteger("Max", INT32_MAX);
        reg.WriteBool("Yes", true);
        reg.WriteBool("No", false);
        reg.WriteDate("When", date);
        reg.WriteBinaryData("Raw", binary);
    }
    // Checked once the writing TRegistry is gone.
    EXPECT_EQ(ModeOf(path), 0600u);
    ASSERT_TRUE(ReadAll(path).startsWith("\xEF\xBB\xBF"));
    SetRegistryFilePath(path); // forget the tree: read the file again
    TRegistry reg;
    // Key paths match regardless of case.
    ASSERT_TRUE(reg.OpenKey("\\software\\dorwen harrowmere\\test", false));
    // Names come back in write order and in the case they were written.
    EXPECT_EQ(reg.GetValueNames(), (QStringList{" odd=name[ ", "Empty", "Min", "Max", "Yes", "No", "When", "Raw"}));
    EXPECT_EQ(reg.ReadString(" ODD=NAME[ "), text);
    EXPECT_EQ(reg.ReadString("Empty"), QString());
    EXPECT_EQ(reg.ReadInteger("Min"), INT32_MIN);
    EXPECT_EQ(reg.ReadInteger("Max"), INT32_MAX);
    EXPECT_TRUE(reg.ReadBool("Yes"));
    EXPECT_FALSE(reg.ReadBool("No"));
    EXPECT_EQ(reg.ReadDate("When"), date);
    EXPECT_EQ(reg.ReadBinaryData("Raw"), binary);
    EXPECT_EQ(reg.GetDataType("Min"), rdInteger);
    EXPECT_EQ(reg.GetDataType("Empty"), rdString);
    // Dates are stored with the binary type.
    EXPECT_EQ(reg.GetDataType("When"), rdBinary);
    EXPECT_EQ(reg.GetDataType("Missing"), rdUnknown);
}

TEST_F(RegistryTest, TypedReadsFailAsTheRegistryDoes)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\T", true));
    reg.WriteString("Text", "12");
    reg.WriteInteger("Number", 5);
    reg.WriteBinaryData("Short", QByteArray("abc"));
    // A missing string reads as empty, while every other typed read below throws.
    EXPECT_EQ(reg.ReadString("Missing"), QString());

    struct Case {
        const char *what;
        std::function<void()> read;
        QString message;
    } cases[] = {
        {"missing integer", [&] { reg.ReadInteger("Missing"); }, "Failed to get data for 'Missing'"},
        {"missing Boolean", [&] { reg.ReadBool("Missing"); }, "Failed to get data for 'Missing'"},
        {"missing date", [&] { reg.ReadDate("Missing"); }, "Failed to get data for 'Missing'"},
        {"integer of a string", [&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
        {"Boolean of a string", [&] { reg.ReadBool("Text"); }, "Invalid data type for 'Text'"},
        {"string of an integer", [&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'"},
        {"date of an integer", [&] { reg.ReadDate("Number"); }, "Invalid data type for 'Number'"},
        {"date of 3 bytes", [&] { reg.ReadDate("Short"); }, "Invalid data type for 'Short'"},
        {"binary of a string", [&] { reg.ReadBinaryData("Text"); }, "Invalid data type for 'Text'"},
    };
    for (const Case &c : cases) {
        try {
            c.read();
            // Reached only when the read threw nothing.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ERegistryException &e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

TEST_F(RegistryTest, KeysBehaveAsRegistryKeys)
{
    {
        TRegistry reg;
        // Created keys persist without values, with every level above them.
        ASSERT_TRUE(reg.CreateKey("\\Software\\Vendor\\App\\Empty\\"));
        ASSERT_TRUE(reg.OpenKey("\\Software\\Vendor\\App", false));
        ASSERT_TRUE(reg.OpenKey("Sub\\Deep", true)); // relative to the open key
        reg.WriteInteger("X", 1);
        // AppDark shares the prefix "App", which lets the deletion below prove that it matches
        // whole key names.
        ASSERT_TRUE(reg.OpenKey("\\Software\\Vendor\\AppDark", true));
        reg.WriteInteger("Y", 2);
    }
    SetRegistryFilePath(path);
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists("\\Software\\Vendor\\App\\Empty"));
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\vendor\\app\\empty\\")); // case, trailing "\"
    EXPECT_TRUE(reg.KeyExists("\\Software\\Vendor\\App\\Sub"));
    EXPECT_FALSE(reg.OpenKey("\\Software\\Vendor\\Nothing", false));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Vendor\\Nothing"));

    ASSERT_TRUE(reg.OpenKey("\\Software\\Vendor\\App\\", false));
    // The current path has no leading or trailing backslash, whatever was passed to OpenKey.
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Vendor\\App"));
    // Only direct children are listed, so Deep under Sub is not.
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"Empty", "Sub"}));

    // Deleting a key takes its whole subtree, and nothing beside it.
    EXPECT_TRUE(reg.DeleteKey("\\software\\vendor\\APP"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Vendor\\App\\Sub\\Deep"));
    EXPECT_FALSE(reg.DeleteKey("\\Software\\Vendor\\App"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Vendor\\AppDark"));

    ASSERT_TRUE(reg.OpenKey("\\Software\\Vendor\\AppDark", false));
    EXPECT_TRUE(reg.ValueExists("y"));
    EXPECT_TRUE(reg.DeleteValue("Y"));
    EXPECT_FALSE(reg.ValueExists("Y"));
    EXPECT_FALSE(reg.DeleteValue("Y"));
}

TEST_F(RegistryTest, ChangesMergeWithThoseOfOtherProcesses)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Shared", true));
        reg.WriteString("Mine", "1");
        reg.WriteString("Theirs", "1");
    }
    {
        TRegistry reg; // the tree is loaded while another process writes
        ASSERT_TRUE(reg.OpenKey("\\Software\\Shared", false));
        ASSERT_TRUE(UpdateIniSectionsFile(path, [](TIniSections &t) {
            // Written straight to the file in its own form: the section is the full key under
            // HKEY_CURRENT_USER and each value carries a type prefix.
            t.SetValue("HKEY_CURRENT_USER\\Software\\Shared", "Theirs", "s:\"2\"");
            t.SetValue("HKEY_CURRENT_USER\\Software\\Other", "New", "i:7");
        }));
        // Writing after another process's change keeps that change: Theirs and Other survive, and
        // only Mine takes this process's value.
        reg.WriteString("Mine", "2");
    }
    SetRegistryFilePath(path);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Shared", false));
    EXPECT_EQ(reg.ReadString("Mine"), "2");
    EXPECT_EQ(reg.ReadString("Theirs"), "2");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Other", false));
    EXPECT_EQ(reg.ReadInteger("New"), 7);
}

TEST(DateNumbers, FollowTheDayCountFrom1899)
{
    struct Case {
        QDateTime when;
        // Day 0 is 1899-12-30 at midnight and the fraction is the time of day; for example
        // 1900-01-01 18:00 is 2 days plus 0.75, giving 2.75.
        double number;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(18, 0)), 2.75},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(2000, 1, 1), QTime(12, 0)), 36526.5},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(DateTimeToDateNumber(c.when), c.number) << c.when.toString().toStdString();
        EXPECT_EQ(DateNumberToDateTime(c.number), c.when);
    }
}

} // namespace
