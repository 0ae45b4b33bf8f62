/*
 * Tests TRegistryAPI in both of its back ends: a registry file whose path SetRegistryFilePath
 * sets, and a sectioned settings file under SettingsFileFolder. Each test writes through one
 * object inside a scope, then reads back through a new object after the first is gone. Calling
 * SetRegistryFilePath again with the same path makes the registry be read from disk again. The
 * globals SettingsFileMode and SettingsRegistryForced choose the back end and are reset around
 * every test. Tests cover round trips of every value type, edge cases compared per mode, the exact
 * file layout, legacy encodings, objects open at the same time, the import marker and saves killed
 * midway.
 */
#include "settingsstore.h"
#include "stringprocs.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// No test of this program may reach the user's own registry file.
class PrivateConfigHome : public ::testing::Environment
{
public:
    // Runs once before any test. XDG_CONFIG_HOME is set first and the registry path is reset
    // afterwards, so that reset cannot settle on the user's own configuration folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
        SetRegistryFilePath(QString());
    }

private:
    // gtest keeps registered environments for the whole run, so this folder exists until the
    // process ends.
    QTemporaryDir m_dir;
};
// Registering from a static initializer installs the environment before main runs any test; the
// pointer only exists to make the call happen.
const auto *const configHome = ::testing::AddGlobalTestEnvironment(new PrivateConfigHome);

const QString Key = QStringLiteral("\\Software\\Dorwen Harrowmere\\Test");

// An unopenable or missing file yields an empty array, so it compares like an empty file.
QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, since a fresh test's settings folder does not exist yet; the
// ASSERT only returns from this helper, not from the calling test.
void WriteAll(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// Each test works in folders of its own for both back ends.
class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { Fresh(); }
    // Restores the global switches and paths so later tests and suites do not inherit file mode or
    // this test's folders.
    void TearDown() override
    {
        SettingsFileMode = false;
        SettingsRegistryForced = false;
        SetRegistryFilePath(QString());
        SettingsFileFolder.clear();
    }
    // Each call adds a new temporary folder and points both back ends into it; dirs keeps every
    // earlier folder until the fixture is destroyed, so repeated calls never delete a folder
    // mid-test.
    void Fresh()
    {
        dirs.emplace_back(std::make_unique<QTemporaryDir>());
        ASSERT_TRUE(dirs.back()->isValid());
        SettingsFileFolder = dirs.back()->path() + "/settings/";
        SetRegistryFilePath(dirs.back()->path() + "/config/registry.dat");
        SettingsFileMode = false;
        SettingsRegistryForced = false;
    }

    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
};

// The parameter is the useFile argument: true for the settings file, false for the registry.
class StoreRoundTrip : public SettingsStoreTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StoreRoundTrip, EveryValueTypeSurvivesTheFile)
{
    const bool useFile = GetParam();
    // Mixes several scripts with '=', ';' and brackets, characters a sectioned text format could
    // take for syntax.
    const QString text = QStringLiteral("/home/łukasz/документы/日本語 €=x;y [z]");
    const QDateTime day(QDate(2023, 7, 14), QTime(0, 0));
    const QDateTime moment(QDate(1999, 12, 31), QTime(23, 59, 58));
    {
        TRegistryAPI reg(useFile);
        // With both global switches off, the constructor argument alone decides the mode.
        ASSERT_EQ(reg.UseFile(), useFile);
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(Key, true));
        reg.WriteString("Text", text);
        reg.WriteString("Empty", QString());
        reg.WriteInteger("Zero", 0);
        reg.WriteInteger("Negative", -42);
        // The 32-bit extremes check that nothing is lost or wraps when integers pass through text.
        reg.WriteInteger("Min", INT32_MIN);
        reg.WriteInteger("Max", INT32_MAX);
        reg.WriteBool("Yes", true);
        reg.WriteBool("No", false);
        reg.WriteDate("Day", day);
        reg.WriteDate("Moment", moment);
    }
    SetRegistryFilePath(RegistryFilePath()); // the registry is read again too
    TRegistryAPI reg(useFile);
    ASSERT_TRUE(reg.OpenKey(Key, false));
    QStringList names;
    reg.GetValueNames(names);
    // Names come back in the order they were written, the empty value included.
    EXPECT_EQ(names, (QStringList{"Text", "Empty", "Zero", "Negative", "Min", "Max", "Yes", "No", "Day", "Moment"}));
    EXPECT_EQ(reg.ReadString("Text"), text);
    EXPECT_TRUE(reg.ValueExists("Empty"));
    EXPECT_EQ(reg.ReadString("Empty"), QString());
    EXPECT_EQ(reg.ReadInteger("Zero"), 0);
    EXPECT_EQ(reg.ReadInteger("Negative"), -42);
    EXPECT_EQ(reg.ReadInteger("Min"), INT32_MIN);
    EXPECT_EQ(reg.ReadInteger("Max"), INT32_MAX);
    EXPECT_TRUE(reg.ReadBool("Yes"));
    EXPECT_FALSE(reg.ReadBool("No"));
    EXPECT_EQ(reg.ReadDate("Day"), day);
    EXPECT_EQ(reg.ReadDate("Moment"), moment);
    // The settings file keeps every value as text, so even an integer reports rdString there,
    // while the registry keeps its integer type.
    EXPECT_EQ(reg.GetDataType("Max"), useFile ? rdString : rdInteger);

    // Both files are UTF-8 with a byte-order mark and for their owner only.
    const QString file = useFile ? SettingsFilePath() : RegistryFilePath();
    EXPECT_TRUE(ReadAll(file).startsWith("\xEF\xBB\xBF"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // Only the owner's read and write bits, 0600, may be set.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Every string value comes back exactly: the awkward ones by name, then
// random texts built from the same pieces.
TEST_P(StoreRoundTrip, EveryStringValueComesBackExactly)
{
    const bool useFile = GetParam();
    QStringList values = {
        QStringLiteral("  leading"), QStringLiteral("trailing  "), QStringLiteral("\tboth \t"),
        QStringLiteral("7"), QStringLiteral("7 x 7"), QStringLiteral("secret7"), QStringLiteral("7secret"),
        // A scrambled password ending in a blank (what "…7" gives).
        ReverseXorText(QStringLiteral("pass7")), QStringLiteral("a\rb"), QStringLiteral("a\nb\n"),
        QStringLiteral("\r\n"), QStringLiteral("=x=y="), QStringLiteral("[Section]"), QStringLiteral("[HKEY_CURRENT_USER\\X]"),
        QStringLiteral(";comment"), QStringLiteral("\"quoted\""), QStringLiteral("\"\\r\""), QStringLiteral("back\\slash\\"),
        QStringLiteral("\\u0041"), QStringLiteral("łódź Ωμέγα 日本 €"), QStringLiteral("x\x01y\x7F"), QString(1, QChar(0)),
        QStringLiteral("\""), QStringLiteral(" "), QString(10 * 1024, u'é') + QStringLiteral(" \n7"),
    };
    const QString pieces[] = {" ", "\t", "7", "\r", "\n", "=", "[", "]", "\"", "\\", "\\n", "\\u0020", "ä", "日", ";",
                              "x", "abc", "\x02"};
    // A fixed seed of 15 makes the 200 random values the same on every run, so a failure can be
    // reproduced.
    QRandomGenerator rng(15);
    for (int i = 0; i < 200; ++i) {
        QString v;
        // bounded excludes its upper end, so each value has 1 to 8 pieces.
        for (int n = int(rng.bounded(1, 9)); n > 0; --n)
            v += pieces[rng.bounded(int(std::size(pieces)))];
        values << v;
    }
    {
        TRegistryAPI reg(useFile);
        ASSERT_TRUE(reg.OpenKey(Key, true));
        for (qsizetype i = 0; i < values.size(); ++i)
            reg.WriteString(QStringLiteral("V%1").arg(i), values[i]);
    }
    SetRegistryFilePath(RegistryFilePath());
    TRegistryAPI reg(useFile);
    ASSERT_TRUE(reg.OpenKey(Key, false));
    for (qsizetype i = 0; i < values.size(); ++i)
        ASSERT_EQ(reg.ReadString(QStringLiteral("V%1").arg(i)), values[i]) << i;
}

// Runs each parameterised test twice, named Registry for false and File for true.
INSTANTIATE_TEST_SUITE_P(Modes, StoreRoundTrip, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "File" : "Registry"; });

// Behaviour at the edges, in both modes: each case returns what it observed.
TEST_F(SettingsStoreTest, EdgeCasesInBothModes)
{
    // Each case runs once per mode and encodes what it saw as a short string, which is compared
    // with the expected registry or file result.
    struct Case {
        const char *what;
        std::function<QString(bool)> run;
        QString registry, file;
    };
    auto write = [](bool useFile, const QString &key, const QString &name, const QString &value) {
        TRegistryAPI reg(useFile);
        EXPECT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(name, value);
    };
    // Encodes a bool as '1' or '0' so several checks join into results like '101'.
    auto yes = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    const Case cases[] = {
        {"opening with CanCreate creates nothing in file mode",
         [&](bool f) {
             TRegistryAPI reg(f);
             // Registry '111' against file '101': in file mode the key only appears once a value
             // has been written under it.
             const bool opened = reg.OpenKey("\\New\\Key", true);
             const bool before = reg.KeyExists("\\New\\Key");
             reg.WriteInteger("V", 1);
             return yes(opened) + yes(before) + yes(reg.KeyExists("\\New\\Key"));
         },
         "111", "101"},
        {"a key with only a sub-key opens; one with only deeper keys opens in the registry only",
         [&](bool f) {
             write(f, "\\P\\Child", "V", "1");
             write(f, "\\Q\\A\\B", "V", "1");
             TRegistryAPI reg(f);
             // The registry opens both \\P and \\Q; file mode opens \\P, whose direct child has
             // values, but not \\Q, whose only values are two levels down.
             return yes(reg.OpenKey("\\P", false)) + yes(reg.OpenKey("\\Q", false)) + yes(reg.OpenKey("\\R", false));
         },
         "110", "100"},
        {"sub-keys of a key whose name prefixes a sibling's",
         [&](bool f) {
             write(f, "\\Colors", "V", "1");
             write(f, "\\ColorsDark", "V", "1");
             write(f, "\\ColorsDark\\Other", "V", "1");
             write(f, "\\Colors\\One", "V", "1");
             write(f, "\\Colors\\One\\Deeper", "V", "1");
             write(f, "\\Colors\\Two", "V", "1");
             TRegistryAPI reg(f);
             // Starts non-empty to show that GetKeyNames replaces the list. ColorsDark must not
             // count as a child of Colors just because its name begins with it, and Deeper is not
             // a direct child.
             QStringList names{"stale"};
             EXPECT_TRUE(reg.OpenKey("\\Colors", false));
             reg.GetKeyNames(names);
             return names.join(u',');
         },
         "One,Two", "One,Two"},
        {"DeleteKey of a key with a sub-key",
         [&](bool f) {
             write(f, "\\D", "V", "1");
             write(f, "\\D\\Sub", "V", "1");
             TRegistryAPI reg(f);
             // The registry deletes \\D together with its sub-key ('100'); file mode removes \\D
             // but leaves \\D\\Sub ('101'). In the next case, deleting a missing key fails in the
             // registry but reports success in file mode.
             const bool deleted = reg.DeleteKey("\\D");
             return yes(deleted) + yes(reg.KeyExists("\\D")) + yes(reg.KeyExists("\\D\\Sub"));
         },
         "100", "101"},
        {"DeleteKey of a missing key",
         [&](bool f) { return yes(TRegistryAPI(f).DeleteKey("\\Nothing\\Here")); }, "0", "1"},
        {"a list written again shorter",
         [&](bool f) {
             {
                 TRegistryAPI reg(f);
                 reg.OpenKey("\\List", true);
                 for (int i = 0; i < 4; ++i)
                     reg.WriteString(QString::number(i), QStringLiteral("item %1").arg(i));
             }
             {
                 // Items 0 to 3 are deleted and only item 0 is rewritten; the read loop stops at
                 // the first missing index, so 'only;' also proves that items 1 to 3 are gone.
                 TRegistryAPI reg(f);
                 reg.OpenKey("\\List", true);
                 for (int i = 0; i < 4; ++i)
                     reg.DeleteValue(QString::number(i));
                 EXPECT_FALSE(reg.ValueExists("0"));
                 reg.WriteString("0", "only");
             }
             TRegistryAPI reg(f);
             reg.OpenKey("\\List", false);
             QString out;
             for (int i = 0; reg.ValueExists(QString::number(i)); ++i)
                 out += reg.ReadString(QString::number(i)) + u';';
             return out;
         },
         "only;", "only;"},
        {"a trailing backslash",
         [&](bool f) {
             // The registry treats '\\Trail\\' as '\\Trail' ('11'); in file mode the value is not
             // reachable through '\\Trail', yet KeyExists with the trailing backslash still finds
             // the key ('01').
             write(f, "\\Trail\\", "V", "with");
             TRegistryAPI reg(f);
             return yes(reg.OpenKey("\\Trail", false) && reg.ValueExists("V")) + yes(reg.KeyExists("\\Trail\\"));
         },
         "11", "01"},
        {"names in another case",
         [&](bool f) {
             // Names match without regard to case: the second write replaces the same value, which
             // keeps its first spelling 'Name' but takes the newer data '2'.
             write(f, "\\Case\\Key", "Name", "1");
             write(f, "\\CASE\\KEY", "NAME", "2");
             TRegistryAPI reg(f);
             QStringList names;
             reg.OpenKey("\\case\\key", false);
             reg.GetValueNames(names);
             return names.join(u',') + u'=' + reg.ReadString("name");
         },
         "Name=2", "Name=2"},
        {"blanks around a string",
         [&](bool f) {
             write(f, "\\Blank", "V", "  indented\t ");
             TRegistryAPI reg(f);
             reg.OpenKey("\\Blank", false);
             // Brackets make kept leading and trailing blanks and tabs visible.
             return u'[' + reg.ReadString("V") + u']';
         },
         "[  indented\t ]", "[  indented\t ]"},
        {"a root key outside the table",
         [&](bool f) {
             QString out;
             {
                 TRegistryAPI reg(f);
                 // The unknown root 0x12345 is kept as a number while RootKeyName still reports
                 // the last valid root. The registry refuses to open under it ('00'); file mode
                 // writes the value where a store rooted at HKEY_LOCAL_MACHINE then finds it
                 // ('11').
                 reg.SetRootKey(HKEY_LOCAL_MACHINE);
                 reg.SetRootKey(0x12345);
                 out = reg.RootKeyName() + u' ' + QString::number(reg.RootKey(), 16);
                 const bool opened = reg.OpenKey("\\Odd", true);
                 if (opened)
                     reg.WriteInteger("V", 1);
                 out += u' ' + yes(opened);
             }
             TRegistryAPI reg(f);
             reg.SetRootKey(HKEY_LOCAL_MACHINE);
             return out + yes(reg.OpenKey("\\Odd", false) && reg.ValueExists("V"));
         },
         "HKEY_LOCAL_MACHINE 12345 00", "HKEY_LOCAL_MACHINE 12345 11"},
        {"reads of missing values",
         [&](bool f) {
             TRegistryAPI reg(f);
             reg.OpenKey("\\Missing", true);
             // A missing string reads as empty in both modes. The registry throws
             // ERegistryException at the missing integer, so the rest of the expression is
             // skipped; file mode returns 0, false and date number 0.
             QString out = u'[' + reg.ReadString("None") + u']';
             try {
                 out += QString::number(reg.ReadInteger("None")) + yes(reg.ReadBool("None"))
                        + QString::number(DateTimeToDateNumber(reg.ReadDate("None")));
             } catch (const ERegistryException &e) {
                 out += e.message();
             }
             return out;
         },
         "[]Failed to get data for 'None'", "[]000"},
    };
    // Fresh runs before every case in each mode, so no case sees another's keys.
    for (const Case &c : cases) {
        for (const bool useFile : {false, true}) {
            Fresh();
            EXPECT_EQ(c.run(useFile), useFile ? c.file : c.registry)
                << c.what << (useFile ? " (file mode)" : " (registry mode)");
        }
    }
}

TEST_F(SettingsStoreTest, FileModeWritesSectionsNamedAfterKeys)
{
    {
        TRegistryAPI reg(true);
        // A store that only reads writes nothing.
        EXPECT_FALSE(reg.OpenKey(Key, false));
    }
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
    {
        TRegistryAPI reg(true);
        ASSERT_TRUE(reg.OpenKey(Key, true));
        reg.WriteInteger("Width", 640);
        reg.WriteBool("Wrap", true);
        reg.WriteString("Line", "one\r\n[HKEY_CURRENT_USER\\Injected]\nx=1");
        // Changing the root on the same object adds a second section; as the expected bytes show,
        // integers and bools are written as plain numbers and each section ends with a blank line.
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("\\Machine", true));
        reg.WriteString("A", "b");
    }
    // A line break cannot end the value's line and start a section: the
    // value is stored escaped.
    EXPECT_EQ(ReadAll(SettingsFilePath()),
              QByteArray("\xEF\xBB\xBF[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Test]\n"
                         "Width=640\nWrap=1\nLine=\"one\\r\\n[HKEY_CURRENT_USER\\\\Injected]\\nx=1\"\n\n"
                         "[HKEY_LOCAL_MACHINE\\Machine]\nA=b\n\n"));
}

// Values of files written before values were escaped read as they stand;
// only a quoted text that is exactly an escaped one is decoded.
TEST_F(SettingsStoreTest, FileModeReadsExistingValuesAsTheyStand)
{
    WriteAll(SettingsFilePath(), "[HKEY_CURRENT_USER\\K]\nq=\"abc\"\nw=  plain  \np=C:\\dir\\new\n"
                                 "e=\"a\\nb\"\nx=\"bad\\q\"\nh=\"\\u00e9\"\nu=\"\\u0020\"\n");
    TRegistryAPI reg(true);
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    // "abc" needs no escaping, so its quotes are part of the value.
    EXPECT_EQ(reg.ReadString("q"), QStringLiteral("\"abc\""));
    // Unquoted values lose the blanks around them.
    EXPECT_EQ(reg.ReadString("w"), QStringLiteral("plain"));
    // Backslashes outside quotes stay literal, so \\n in a Windows path is not taken as a line
    // break.
    EXPECT_EQ(reg.ReadString("p"), QStringLiteral("C:\\dir\\new"));
    // A quoted text that is a valid escaped value is decoded.
    EXPECT_EQ(reg.ReadString("e"), QStringLiteral("a\nb"));
    // \\q is no escape, so the whole quoted text is kept, quotes included.
    EXPECT_EQ(reg.ReadString("x"), QStringLiteral("\"bad\\q\""));
    // "\u00e9" is not how "é" is written, so the text stays.
    EXPECT_EQ(reg.ReadString("h"), QStringLiteral("\"\\u00e9\""));
    EXPECT_EQ(reg.ReadString("u"), QStringLiteral("\"\\u0020\""));
}

TEST_F(SettingsStoreTest, FileModeReadsIntegersAndDatesLeniently)
{
    WriteAll(SettingsFilePath(), "[HKEY_CURRENT_USER\\K]\nhex1=$1F\nhex2=0x10\nallbits=$FFFFFFFF\nneg=-5\n"
                                 "word=True\nempty=\nhuge=99999999999\nspaced= 12 \ndate=2020-02-03\nbad=31/02\n");
    TRegistryAPI reg(true);
    // Hex with a $ or 0x prefix is read, and $FFFFFFFF wraps to -1 in 32 bits. A word, an empty
    // value, a number beyond 32 bits and a missing name all read as 0, and blanks around a number
    // are ignored.
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    struct Case {
        const char *name;
        int value;
    } cases[] = {{"hex1", 31}, {"hex2", 16}, {"allbits", -1}, {"neg", -5}, {"word", 0},
                 {"empty", 0}, {"huge", 0}, {"spaced", 12}, {"missing", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(reg.ReadInteger(c.name), c.value) << c.name;
    // 'True' reads as false and the nonzero $1F as true, matching their integer readings.
    EXPECT_FALSE(reg.ReadBool("word"));
    EXPECT_TRUE(reg.ReadBool("hex1"));
    EXPECT_EQ(reg.ReadDate("date"), QDateTime(QDate(2020, 2, 3), QTime(0, 0)));
    // An impossible day reads as a date whose date number is 0.
    EXPECT_EQ(DateTimeToDateNumber(reg.ReadDate("bad")), 0.0);
}

TEST_F(SettingsStoreTest, OldAnsiFileIsReadAndRewrittenInUtf8)
{
    // No byte-order mark, CRLF line ends and bytes that are not valid UTF-8. The next save
    // rewrites the whole file as UTF-8 with a mark and LF line ends, old values included.
    WriteAll(SettingsFilePath(), "[HKEY_CURRENT_USER\\K]\r\nPath=C:\\Caf\xE9\\\x80\r\n");
    {
        TRegistryAPI reg(true);
        ASSERT_TRUE(reg.OpenKey("\\K", false));
        EXPECT_EQ(reg.ReadString("Path"), QStringLiteral("C:\\Café\\€"));
        reg.WriteString("New", QStringLiteral("Ωμέγα"));
    }
    EXPECT_EQ(ReadAll(SettingsFilePath()),
              QByteArray("\xEF\xBB\xBF[HKEY_CURRENT_USER\\K]\nPath=C:\\Caf\xC3\xA9\\\xE2\x82\xAC\n"
                         "New=\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1\n\n"));
}

TEST_F(SettingsStoreTest, ObjectsClosedLaterNeverRevertOthersChanges)
{
    {
        TRegistryAPI setup(true);
        setup.OpenKey(Key, true);
        setup.WriteString("A", "old");
        setup.WriteString("B", "old");
        setup.WriteString("Same", "old");
    }
    // Three objects are open on one file. reader keeps the snapshot taken when it opened. writerA
    // and writerB change different values and both change Same. On closing, each object writes
    // back only its own changes: A from writerA survives writerB's close, Same ends as written by
    // the last one closed, and reader, which changed nothing, writes back nothing when it closes
    // last.
    auto reader = std::make_unique<TRegistryAPI>(true);
    ASSERT_TRUE(reader->OpenKey(Key, false));
    auto writerA = std::make_unique<TRegistryAPI>(true);
    writerA->OpenKey(Key, true);
    writerA->WriteString("A", "new");
    writerA->WriteString("Same", "first");
    auto writerB = std::make_unique<TRegistryAPI>(true);
    writerB->OpenKey(Key, true);
    writerB->WriteString("B", "new");
    // Deleting a value that never existed must leave the others alone.
    writerB->DeleteValue("Gone");
    writerB->WriteString("Same", "second");

    writerA.reset();
    writerB.reset();
    EXPECT_EQ(reader->ReadString("A"), "old"); // its own snapshot
    reader.reset();

    TRegistryAPI check(true);
    ASSERT_TRUE(check.OpenKey(Key, false));
    EXPECT_EQ(check.ReadString("A"), "new");
    EXPECT_EQ(check.ReadString("B"), "new");
    EXPECT_EQ(check.ReadString("Same"), "second"); // the last one closed wins its own value
}

TEST_F(SettingsStoreTest, ModeIsChosenByTheSwitches)
{
    struct Case {
        bool fileMode, forced, useFile, expected;
    } cases[] = {
        {false, false, false, false}, {false, false, true, true}, {true, false, false, true},
        {false, true, true, false},   {true, true, true, false},
    };
    // SettingsRegistryForced overrides everything and selects the registry; otherwise the file is
    // used when SettingsFileMode or the constructor argument asks for it.
    for (const Case &c : cases) {
        SettingsFileMode = c.fileMode;
        SettingsRegistryForced = c.forced;
        EXPECT_EQ(TRegistryAPI(c.useFile).UseFile(), c.expected)
            << c.fileMode << c.forced << c.useFile;
    }
}

TEST_F(SettingsStoreTest, ImportMarkerStaysUntilTheImportHasCompleted)
{
    // Without a marker: false, and the file's values stay as they were.
    WriteAll(SettingsFilePath(), "[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Common]\nKeep=1\n");
    EXPECT_FALSE(ReadSettingsImportMarker());
    EXPECT_EQ(ReadAll(SettingsFilePath()), QByteArray("[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Common]\nKeep=1\n"));

    // The export run's shut-down saves go to the file, with the marker.
    BeginSettingsExport();
    // BeginSettingsExport turns global file mode on, so even an object that asks for the registry
    // writes to the file.
    EXPECT_TRUE(SettingsFileMode);
    {
        TRegistryAPI reg(false);
        ASSERT_TRUE(reg.UseFile());
        reg.OpenKey("\\Software\\Dorwen Harrowmere\\Common", true);
        reg.WriteString("Exported", "yes");
    }
    SettingsFileMode = false;

    // The import run reads the marker; a crash before the end leaves it, so
    // the next start imports again.
    EXPECT_TRUE(ReadSettingsImportMarker());
    // A second read still returns true: reading alone never clears the marker.
    EXPECT_TRUE(ReadSettingsImportMarker());
    {
        TRegistryAPI reg(true);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Dorwen Harrowmere\\Common", false));
        EXPECT_EQ(reg.ReadString("Exported"), "yes");
        // Values that were in the file before the export are still there.
        EXPECT_TRUE(reg.ValueExists("Keep"));
    }

    // Its shut-down saves go to the registry, then the file goes.
    SettingsRegistryForced = true;
    {
        TRegistryAPI reg(true);
        ASSERT_FALSE(reg.UseFile());
        reg.OpenKey("\\Software\\Dorwen Harrowmere\\Common", true);
        reg.WriteString("Exported", "yes");
    }
    // FinalizeSettingsStore removes the settings file once the forced registry saves are done.
    FinalizeSettingsStore();
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
    SettingsRegistryForced = false;
    TRegistryAPI reg(false);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Dorwen Harrowmere\\Common", false));
    EXPECT_EQ(reg.ReadString("Exported"), "yes");

    // A marker set to false means no import, and goes at once.
    WriteAll(SettingsFilePath(), "[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Common]\nEditorExportMode=0\nKeep=1\n");
    // A marker of 0 returns false and is removed from the file at once, while other values stay.
    EXPECT_FALSE(ReadSettingsImportMarker());
    TRegistryAPI file(true);
    ASSERT_TRUE(file.OpenKey("\\Software\\Dorwen Harrowmere\\Common", false));
    EXPECT_FALSE(file.ValueExists("EditorExportMode"));
    EXPECT_TRUE(file.ValueExists("Keep"));
}

// A process killed at any moment while it saves leaves the old settings file
// or the new one, complete, never a truncated or empty one.
TEST_F(SettingsStoreTest, KilledSaveLeavesACompleteFile)
{
    constexpr int Values = 64;
    constexpr int Repeats = 800; // large values: most of a save is spent writing
    // One save writes a Generation value and 64 values of about 800 repeats each, all tagged with
    // that generation, so values from two different saves can be told apart.
    auto save = [&](int generation) {
        TRegistryAPI reg(true);
        reg.OpenKey(Key, true);
        reg.WriteInteger("Generation", generation);
        for (int i = 0; i < Values; ++i)
            reg.WriteString(QStringLiteral("Value%1").arg(i), QStringLiteral("g%1 v%2 ").arg(generation).arg(i).repeated(Repeats));
    };
    save(0);
    const qint64 fullSize = QFileInfo(SettingsFilePath()).size();
    int lastGeneration = 0;
    for (int round = 0; round < 150; ++round) {
        // Each round's generations start at a multiple of 100000 above every earlier round, so g
        // >= start shows the child's save landed, and any other value must equal the last seen.
        const int start = (round + 1) * 100000;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop; the kill is its only end.
            for (int g = start;; ++g)
                save(g);
        }
        ::usleep(QRandomGenerator::global()->bounded(500, 12000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Confirms that the child died from the signal rather than exiting on its own.
        ASSERT_TRUE(WIFSIGNALED(status));

        // fullSize comes from generation 0, whose texts are the shortest, so any complete later
        // file is at least that large; a truncated or empty file falls below nine tenths of it.
        ASSERT_GE(QFileInfo(SettingsFilePath()).size(), fullSize * 9 / 10) << "round " << round;
        TRegistryAPI reg(true);
        ASSERT_TRUE(reg.OpenKey(Key, false)) << "round " << round;
        const int g = reg.ReadInteger("Generation");
        EXPECT_TRUE(g == lastGeneration || g >= start) << "round " << round << ": generation " << g;
        QStringList names;
        reg.GetValueNames(names);
        // The generation plus 64 values; a partly written file would lack some.
        ASSERT_EQ(names.size(), Values + 1) << "round " << round;
        for (int i = 0; i < Values; ++i)
            ASSERT_EQ(reg.ReadString(QStringLiteral("Value%1").arg(i)),
                      QStringLiteral("g%1 v%2 ").arg(g).arg(i).repeated(Repeats))
                << "round " << round << ", value " << i;
        lastGeneration = g;
    }
}

} // namespace
