/*
 * Tests list helpers built on the settings store and runs each of them in both back ends through a
 * parameter. Recent lists are stored under numbered value names, and name=value lists are stored
 * with escaped text. Plain helpers follow: recent-list ordering, comma text, dialog filters,
 * upgrading old program tool entries and loading text files.
 */
#include "storedlists.h"

#include "settingsstore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString Key = QStringLiteral("\\Software\\Dorwen Harrowmere\\ListsTest");

// Both back ends of the store, each in a folder of its own.
class StoredListsTest : public ::testing::TestWithParam<bool>
{
protected:
    // Points both back ends into this test's folder and turns both switches off, so useFile alone
    // picks the mode.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SettingsFileFolder = dir.path() + "/settings/";
        SetRegistryFilePath(dir.path() + "/config/registry.dat");
        SettingsFileMode = false;
        SettingsRegistryForced = false;
    }
    void TearDown() override
    {
        SetRegistryFilePath(QString());
        SettingsFileFolder.clear();
    }
    bool useFile() const { return GetParam(); }
    void Write(const QString &Name, const QString &Value)
    {
        TRegistryAPI reg(useFile());
        ASSERT_TRUE(reg.OpenKey(Key, true));
        reg.WriteString(Name, Value);
    }
    // Sorted without regard to case so comparisons don't depend on the order a back end keeps; a
    // missing key yields an empty list.
    QStringList Names()
    {
        TRegistryAPI reg(useFile());
        QStringList names;
        if (reg.OpenKey(Key, false))
            reg.GetValueNames(names);
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    QTemporaryDir dir;
};

TEST_P(StoredListsTest, RecentListWritesFirstIndexFirstAndKeepsValuesBehindAGap)
{
    Write("0", "old0");
    Write("1", "old1");
    Write("2", "old2");
    Write("3", "old3");
    Write("5", "stale"); // behind the gap at 4: not part of the list
    // With FirstIndex 2, storing starts at 'c' and wraps around, so reading back gives c, a, b.
    // The save overwrites 0 to 2 and removes 3; 5 stays because it lies past the gap at 4.
    ASSERT_TRUE(SaveRecentList({"a", "b", "c"}, Key, useFile(), 2));

    QStringList list;
    ASSERT_TRUE(LoadRecentList(list, Key, useFile()));
    EXPECT_EQ(list, QStringList({"c", "a", "b"}));
    EXPECT_EQ(Names(), QStringList({"0", "1", "2", "5"}));

    // A FirstIndex beyond the list counts as none.
    ASSERT_TRUE(SaveRecentList({"x", "y"}, Key, useFile(), 7));
    ASSERT_TRUE(LoadRecentList(list, Key, useFile()));
    EXPECT_EQ(list, QStringList({"x", "y"}));

    // An empty list keeps what is stored.
    EXPECT_TRUE(SaveRecentListIfAny({}, Key, useFile()));
    ASSERT_TRUE(LoadRecentList(list, Key, useFile()));
    EXPECT_EQ(list, QStringList({"x", "y"}));
}

TEST_P(StoredListsTest, LoadingAMissingKeyFailsWithAnEmptyList)
{
    QStringList list{"left over"};
    // A failed load clears the caller's list rather than leaving old entries in it.
    EXPECT_FALSE(LoadRecentList(list, Key + "\\Missing", useFile()));
    EXPECT_TRUE(list.isEmpty());
    list = {"left over"};
    EXPECT_FALSE(LoadNameValueListFromSettings(list, Key + "\\Missing", true, useFile()));
    EXPECT_TRUE(list.isEmpty());
}

TEST_P(StoredListsTest, NameValueListsRoundTripEscapedValues)
{
    Write("gone", "replaced by the save");
    {
        TRegistryAPI reg(useFile());
        ASSERT_TRUE(reg.OpenKey(Key, true));
        reg.WriteInteger("Count", 3); // in the registry: no string, left alone
    }
    // Escaped lines as a list view stores them: "=" and tabs in values, a
    // second line of the same name, a line without a name. The settings file
    // holds one value per line, so names with "=" and values with line
    // breaks are tried in the registry only.
    QStringList lines{
        "key=x\\ey\\tz",
        "tab=a\\tb",
        "key=ignored, the first line of a name wins",
        "no separator",
    };
    if (!useFile())
        lines << "a\\ekey=line\\nbreak";
    // Saving replaces the key's string values: 'gone' is removed, and in file mode, where every
    // value is text, Count goes too.
    ASSERT_TRUE(SaveNameValueListToSettings(lines, Key, true, useFile()));
    {
        TRegistryAPI reg(useFile());
        ASSERT_TRUE(reg.OpenKey(Key, false));
        EXPECT_FALSE(reg.ValueExists("gone"));
        EXPECT_EQ(reg.ValueExists("Count"), !useFile());
        // \\e decodes to '=' and \\t to a tab; only the first 'key' line is stored.
        EXPECT_EQ(reg.ReadString("key"), "x=y\tz");
        if (!useFile()) {
            // \\n is stored as a CR LF pair.
            EXPECT_EQ(reg.ReadString("a=key"), "line\r\nbreak");
        }
    }
    QStringList loaded;
    ASSERT_TRUE(LoadNameValueListFromSettings(loaded, Key, true, useFile()));
    loaded.sort();
    QStringList expected{"key=x\\ey\\tz", "tab=a\\tb"};
    if (!useFile())
        expected << "a\\ekey=line\\nbreak";
    expected.sort();
    // Loading escapes the values again, so lines come back as saved, minus the duplicate name and
    // the line without a separator.
    EXPECT_EQ(loaded, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, StoredListsTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "File" : "Registry"; });

TEST(ListProcs, RecentListPromotesAndTruncates)
{
    QStringList list{"a", "b", "c"};
    // An existing item moves to the front, and a new one drops the last item at the limit of 3. An
    // empty item is ignored, and limit 0 means no limit. A case-insensitive match moves up the
    // stored spelling 'a', and limit 2 trims the rest.
    AddToRecentList(list, "c", 3);
    EXPECT_EQ(list, QStringList({"c", "a", "b"}));
    AddToRecentList(list, "d", 3);
    EXPECT_EQ(list, QStringList({"d", "c", "a"}));
    AddToRecentList(list, "", 3);
    EXPECT_EQ(list, QStringList({"d", "c", "a"}));
    AddToRecentList(list, "C", 0); // no limit; case counts by default
    EXPECT_EQ(list, QStringList({"C", "d", "c", "a"}));
    AddToRecentList(list, "A", 2, Qt::CaseInsensitive);
    EXPECT_EQ(list, QStringList({"a", "C"})); // the stored spelling moves up
    // A negative count empties the list.
    TruncateStrings(list, -1);
    EXPECT_TRUE(list.isEmpty());
}

TEST(ListProcs, CommaTextFields)
{
    struct Case
    {
        QString text;
        int index;
        QString field;
    };
    // Outside quotes, blanks separate fields like commas. Quoted fields keep their blanks, and a
    // doubled quote stands for one. An index out of range gives empty, two commas in a row make an
    // empty field, and an unclosed quote runs to the end.
    const Case cases[] = {
        {"a b,\"c d\"", 0, "a"},
        {"a b,\"c d\"", 1, "b"},
        {"a b,\"c d\"", 2, "c d"},
        {"a b,\"c d\"", 3, ""},
        {"a b,\"c d\"", -1, ""},
        {"a,,b", 1, ""},
        {"a,,b", 2, "b"},
        {"  \"say \"\"hi\"\"\" , x", 0, "say \"hi\""},
        {"  \"say \"\"hi\"\"\" , x", 1, "x"},
        {"\"open", 0, "open"},
        {"", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetCommaTextField(c.text, c.index), c.field) << qPrintable(c.text) << " #" << c.index;
    EXPECT_EQ(ParseCommaText("a,"), QStringList({"a", ""}));

    const QStringList fields{"plain", "with blank", "q\"uote", "", "a,b"};
    EXPECT_EQ(ParseCommaText(MakeCommaText(fields)), fields);
    // A single empty field is quoted so it stays distinct from no fields at all.
    EXPECT_EQ(MakeCommaText({""}), "\"\"");
    EXPECT_EQ(ParseCommaText(MakeCommaText({""})), QStringList({""}));
}

TEST(ListProcs, DialogFiltersAndFileTypes)
{
    QString filter;
    // Each 'name=pattern' line becomes 'name|pattern|', and the line without '=' becomes '|odd
    // line|', as the expected text shows.
    BuildDialogFilter({"HTML files=*.htm;*.html", "All files=*", "odd line"}, filter);
    EXPECT_EQ(filter, "HTML files|*.htm;*.html|All files|*||odd line|");

    TFileTypeItems types;
    // The trailing name without a pattern is dropped, leaving two pairs.
    AddFileTypeItems(types, "HTML files|*.htm;*.html|All files|*|Dangling");
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types[0], qMakePair(QString("HTML files"), QString("*.htm;*.html")));
    EXPECT_EQ(types[1], qMakePair(QString("All files"), QString("*")));
}

TEST(ListProcs, ProgramToolEntriesUpgradeUntilTheFirstNewStyleEntry)
{
    QStringList list{
        "Editor=/usr/bin/ed,-p x=1",
        "Viewer=/usr/bin/less,%f",
        "Done=\"a\",\"b\",\"c\"", // two commas: stops here
        "Later=/bin/x,y",
    };
    // Upgrading quotes the path of old entries and stops at the first entry that already has two
    // commas, so Later keeps its old form.
    UpgradeProgramToolEntries(list);
    EXPECT_EQ(list[0], "Editor=\"/usr/bin/ed\",-p x\",\"1");
    EXPECT_EQ(list[1], "Viewer=\"/usr/bin/less\",%f");
    EXPECT_EQ(list[2], "Done=\"a\",\"b\",\"c\"");
    EXPECT_EQ(list[3], "Later=/bin/x,y");
}

TEST(ListProcs, LoadStringsIfExists)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    QStringList list{"kept"};
    // A missing file returns false and leaves the list as it was.
    EXPECT_FALSE(LoadStringsIfExists(list, path));
    EXPECT_EQ(list, QStringList({"kept"}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The byte-order mark is not part of the first line, and CRLF, a lone CR and LF all end lines.
    f.write("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\nb\rc\n");
    f.close();
    ASSERT_TRUE(LoadStringsIfExists(list, path));
    EXPECT_EQ(list, QStringList({QString::fromUtf8("\xC3\xA9t\xC3\xA9"), "b", "c"}));
}

} // namespace
