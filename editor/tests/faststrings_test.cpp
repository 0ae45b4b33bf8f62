/*
 * Exercises two small helpers. TFastStringList keeps its entries sorted and finds them by a prefix
 * run of a text, by exact word, or as the longest entry that ends on a word boundary. TEasyIniFile
 * reads key=value lines, replaces or appends keys on write, and saves the file when the object is
 * destroyed.
 */
#include "faststrings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FastStringList, FindByRun)
{
    // The list starts out ignoring case, as the lookups of "BEGIN" and "else" below show.
    TFastStringList list(false);
    for (const char *w : {"end", "begin", "Else"})
        list.Add(w);
    // Entries are kept sorted, so "begin" sits at index 0 although it was added second.
    EXPECT_EQ(list.Strings(0), "begin");
    int index = -1;
    const QString text = "BEGIN x";
    // The run is the first 5 characters, "BEGIN", which equals "begin" when case is ignored.
    EXPECT_TRUE(list.FindEx(text, 5, index));
    EXPECT_EQ(list.Strings(index), "begin");
    EXPECT_FALSE(list.FindEx(text, 3, index));  // begin is longer than the run
    EXPECT_TRUE(list.Find("else", index));
    // Adding a string already present, here differing only in case, returns the index of the
    // existing entry and adds nothing.
    EXPECT_EQ(list.Add("ELSE"), index);  // duplicates ignored
    EXPECT_EQ(list.Count(), 3);

    // Turning case sensitivity on re-sorts the entries and makes lookups exact, so "else" no
    // longer matches "Else".
    list.SetCaseSensitive(true);
    EXPECT_FALSE(list.Find("else", index));
    EXPECT_TRUE(list.Find("Else", index));
    EXPECT_EQ(list.Strings(0), "Else");  // re-sorted: upper case first
}

TEST(FastStringList, LongestWordBoundedMatch)
{
    TFastStringList list(false);
    // With spaces allowed, an entry holding a space such as "else if" can match as a whole.
    list.SetUseSpaces(true);
    list.Add("else");
    list.Add("else if");
    list.Add("elsewhere now");
    // Each row gives the text, whether a match is expected, and the entry and length that should
    // match.
    struct Case {
        const char *text;
        bool found;
        const char *entry;
        int len;
    } cases[] = {
        {"else if (x)", true, "else if", 7},
        {"else {", true, "else", 4},
        {"ELSE", true, "else", 4},
        {"elsewhere", false, "", 0},
        {"elsex", false, "", 0},  // a word character right after the entry
        {"else-if", false, "", 0},
    };
    for (const Case &c : cases) {
        int index = 0;
        int len = 0;
        // The longest entry that is a prefix of the text and is not followed by a word character
        // wins. "elsewhere" fails because "else" runs into more letters and "elsewhere now" is
        // longer than the text. "else-if" shows that a hyphen after the entry also rejects it.
        const bool found = list.FindLastEx(QString(c.text), index, len);
        EXPECT_EQ(found, c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(list.Strings(index), c.entry) << c.text;
            EXPECT_EQ(len, c.len) << c.text;
        }
    }
    // The parser's use: any word-bounded match, then the longest from there.
    int index = -1, len = 0;
    const QString text = "else if (x)";
    // A run of 0 accepts any entry at the start of the text. Only its "else" prefix is checked,
    // because FindLastEx then picks the longest entry, "else if" of 7 characters.
    ASSERT_TRUE(list.FindEx(text, 0, index));
    EXPECT_TRUE(list.Strings(index).startsWith("else"));
    ASSERT_TRUE(list.FindLastEx(text, index, len));
    EXPECT_EQ(len, 7);
}

TEST(EasyIniFile, ReadWriteAndRewrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts with a UTF-8 byte-order mark and uses CR LF breaks, and one of its lines
        // has no "=".
        f.write("\xEF\xBB\xBF" "Alpha=1\r\nbeta=x=y\r\nplain line\r\n");
    }
    {
        TEasyIniFile ini(path);
        // Keys are matched without regard to case, so "ALPHA" finds "Alpha".
        EXPECT_EQ(ini.ReadString("ALPHA", "d"), "1");
        EXPECT_EQ(ini.ReadString("beta", "d"), "x=y");  // only the first "=" separates
        EXPECT_EQ(ini.ReadString("gamma", "d"), "d");
        // Writing an existing key replaces its line with the key as now spelled, "alpha". A new
        // key such as "gamma" is appended after all other lines.
        ini.WriteString("alpha", "2");
        ini.WriteString("gamma", "3");
        EXPECT_EQ(ini.Lines(), QStringList({"alpha=2", "beta=x=y", "plain line", "gamma=3"}));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Leaving the scope above saved the file: the mark is kept, CR LF became LF, and every line
    // ends in a break.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF" "alpha=2\nbeta=x=y\nplain line\ngamma=3\n"));
    f.close();

    // Freeing the object writes the file even when nothing was written.
    const QString fresh = dir.filePath("fresh.txt");
    { TEasyIniFile ini(fresh); }
    EXPECT_TRUE(QFile::exists(fresh));
}
