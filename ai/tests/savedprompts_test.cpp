// The prompt dialog's saved and recent prompts in "savedaiprompts.ini", and
// what the file picker knows apart from its window.
#include "aifilepicker.h"
#include "aisavedprompts.h"
#include "constants.h"
#include "datafile.h"
#include "fuzzy.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Points the global SettingsFolder at a fresh temporary directory for each test, so every prompt
// file a test reads or writes lives there and is removed with the fixture.
class SavedPrompts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // FOld must be captured before SettingsFolder is overwritten, because TearDown restores
        // exactly this value; swapping the two lines would make TearDown leave the temporary path
        // in place.
        FOld = SettingsFolder;
        SettingsFolder = FDir.path() + u'/';
    }
    void TearDown() override { SettingsFolder = FOld; }
    // A member rather than a local, so the directory exists for the whole test and is deleted only
    // when the fixture is destroyed, after TearDown has restored the old folder.
    QTemporaryDir FDir;
    QString FOld;
};

} // namespace

// Checks that the recent list holds at most ten prompts, newest first, and that adding a prompt
// already in the list moves it to the front instead of storing it twice.
TEST_F(SavedPrompts, RecentPromptsListAndNames)
{
    TSavedPromptArr recent;
    // Eleven adds of "prompt 1" to "prompt 11": the eleventh pushes the list past ten, so "prompt
    // 1", the oldest, is the one dropped.
    for (int i = 1; i <= 11; ++i)
        AddRecentPrompt(recent, QStringLiteral("prompt %1").arg(i));
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front().Prompt, QStringLiteral("prompt 11"));
    EXPECT_EQ(recent.back().Prompt, QStringLiteral("prompt 2")); // the eleventh dropped the oldest
    // "prompt 5" already sits at index 6 (11, 10, 9, 8, 7, 6, 5), so re-adding it only moves it to
    // index 0; the size stays 10, nothing is dropped, and "prompt 11" shifts to index 1.
    AddRecentPrompt(recent, QStringLiteral("prompt 5"));
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent[0].Prompt, QStringLiteral("prompt 5"));
    EXPECT_EQ(recent[1].Prompt, QStringLiteral("prompt 11"));
    EXPECT_EQ(std::count_if(recent.begin(), recent.end(), [](const TSavedPrompt &p) { return p.Prompt == u"prompt 5"; }), 1);
    // Nothing here calls SaveRecentPrompts, so this load expects AddRecentPrompt itself to have
    // written the recent list to the file, including the last reorder.
    TSavedPromptArr saved, loaded;
    LoadPrompts(saved, loaded);
    ASSERT_EQ(loaded.size(), 10u);
    EXPECT_EQ(loaded[0].Prompt, QStringLiteral("prompt 5"));

    // RecentPromptName cases: 25 characters become the first 17 plus "..." (20 in all); exactly 20
    // are kept whole; CR, LF and tab are removed outright, not turned into spaces, so
    // "line\r\none\tand" reads "lineoneand".
    const struct
    {
        QString Text, Name;
    } rows[] = {
        {QString(25, u'a'), QString(17, u'a') + QStringLiteral("...")},
        {QString(20, u'b'), QString(20, u'b')},
        {QStringLiteral("line\r\none\tand"), QStringLiteral("lineoneand")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(RecentPromptName(row.Text), row.Name) << row.Text.toStdString();
}

// Saves five prompts and one recent prompt, reads them back, then shrinks the saved list and
// checks which sections the file still holds.
TEST_F(SavedPrompts, SavedPromptsRoundTripAndShrink)
{
    TSavedPromptArr saved;
    // Mixes '=', CR LF, a backslash, a tab, a lone LF, a lone CR and a trailing "==", every one of
    // which would break a plain key=value line, so the load must give back the identical text.
    const QString tricky = QStringLiteral("a=b\r\nc\\d\te\nf\rg ==");
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(AddSavedPrompt(saved, QStringLiteral("name %1").arg(i), i == 3 ? tricky : QStringLiteral("p%1").arg(i)));
    // A recent entry saved on its own, so the later shrink of the saved list can be checked to
    // leave the Recent sections alone.
    TSavedPromptArr recent{{QStringLiteral("r"), QStringLiteral("recent")}};
    ASSERT_TRUE(SaveRecentPrompts(recent));
    TSavedPromptArr s2, r2;
    LoadPrompts(s2, r2);
    ASSERT_EQ(s2.size(), 5u);
    EXPECT_EQ(s2[2].Prompt, tricky);
    ASSERT_EQ(r2.size(), 1u);
    // Cutting the list from five to three means the next save must remove the "Save 4" and "Save
    // 5" sections left from the first save, not just overwrite 1 to 3.
    saved.resize(3);
    ASSERT_TRUE(SaveSavedPrompts(saved));
    // Reads the file directly by section name; saved sections are numbered from 1, so three
    // prompts give "Save 1" to "Save 3".
    TMemDataFile f(SavedPromptsFile());
    EXPECT_TRUE(f.SectionExists(QStringLiteral("Save 3")));
    EXPECT_FALSE(f.SectionExists(QStringLiteral("Save 4")));
    EXPECT_FALSE(f.SectionExists(QStringLiteral("Save 5")));
    EXPECT_TRUE(f.SectionExists(QStringLiteral("Recent 1")));
    // Names stay on their line; a missing name reads "Untitled".
    saved[0].Name = QStringLiteral("two\r\nlines");
    // The CR LF inside the name must be written as one space, so the name stays on its own ini
    // line as "Name=two lines".
    SaveSavedPrompts(saved);
    // Reads the raw bytes rather than through TMemDataFile, to see the line exactly as stored.
    QFile raw(SavedPromptsFile());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("Name=two lines"));
    raw.close();
    TMemDataFile g(SavedPromptsFile());
    // Removing the Name key of the second section; the load then reports "Untitled" for it.
    g.DeleteKey(QStringLiteral("Save 2"), QStringLiteral("Name"));
    g.UpdateFile();
    // s2 still holds the five entries of the first load, so expecting "Untitled" at index 1 relies
    // on LoadPrompts replacing the list, not appending to it.
    LoadPrompts(s2, r2);
    EXPECT_EQ(s2[1].Name, QStringLiteral("Untitled"));
}

// Builds a file of ten thousand saved sections by hand and a recent list with a hole in its
// numbering.
TEST_F(SavedPrompts, TenThousandSectionsAndGaps)
{
    // Each PromptEnc value holds a backslash and an n; the load is expected to decode that pair
    // into CR LF, which the last entry shows as "p\r\n10000".
    QByteArray text;
    for (int i = 1; i <= 10000; ++i)
        text += "[Save " + QByteArray::number(i) + "]\r\nName=n" + QByteArray::number(i) + "\r\nPromptEnc=p\\n" +
                QByteArray::number(i) + "\r\n";
    // "Recent 1" has no PromptEnc key, so its prompt loads empty; "Recent 3" follows a missing
    // "Recent 2" and is never read.
    text += "[Recent 1]\r\nName=r\r\n[Recent 3]\r\nName=after a gap\r\n";
    QFile f(SavedPromptsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    QElapsedTimer clock;
    clock.start();
    TSavedPromptArr saved, recent;
    LoadPrompts(saved, recent);
    EXPECT_EQ(saved.size(), 10000u);
    EXPECT_EQ(saved.back().Prompt, QStringLiteral("p\r\n10000"));
    ASSERT_EQ(recent.size(), 1u); // reading stops at the first missing number
    EXPECT_EQ(recent[0].Prompt, QString());
}

// Checks the two size flags per file kind, the node caption built from the flags, and the size
// text.
TEST(FilePicker, SizeClassesAndTexts)
{
    // The limits depend on the extension: a 3 MB ".PNG" is only large while a 300 KB ".js" is too
    // large, so the uppercase extension still falls in the image class; a 4 MB pdf is neither.
    const struct
    {
        const char *Name;
        qint64 Size;
        bool Large, TooLarge;
    } rows[] = {
        {"a.js", 40 * 1024, true, false},          {"a.js", 300 * 1024, true, true},
        {"a.js", 30720, false, false},             {"a.js", 204801, true, true},
        {"p.PNG", 3 * 1024 * 1024, true, false},   {"p.webp", 5242881, true, true},
        {"d.pdf", 40 * 1024 * 1024, true, true},   {"d.pdf", 4 * 1024 * 1024, false, false},
        {"photo.jpeg", 1048576, false, false},     {"noext", 204800, true, false},
    };
    QTemporaryDir dir;
    for (const auto &row : rows) {
        const QString path = dir.path() + u'/' + QLatin1String(row.Name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing an empty file gives it the row's byte count without writing content, since only
        // the size is read.
        f.resize(row.Size);
        f.close();
        // The root passed with a trailing slash makes FileName the path relative to it, here the
        // bare file name.
        const TFileNodeInfo info =
            MakeFileNodeInfo(path, dir.path() + u'/', DefaultSizeThreshold, DefaultTooLargeThreshold, {});
        EXPECT_EQ(info.ExceedsSizeThreshold, row.Large) << row.Name << " " << row.Size;
        EXPECT_EQ(info.ExceedsTooLargeThreshold, row.TooLarge) << row.Name << " " << row.Size;
        EXPECT_EQ(info.FileName, QLatin1String(row.Name));
    }
    // With both flags set only "[TOO LARGE]" appears, never both tags; "[SENT]" follows whichever
    // size tag is shown.
    TFileNodeInfo n;
    n.FileName = QStringLiteral("src/a.js");
    n.ExceedsSizeThreshold = n.ExceedsTooLargeThreshold = n.AlreadySent = true;
    EXPECT_EQ(FileNodeCaption(n), QStringLiteral("src/a.js [TOO LARGE] [SENT]"));
    n.ExceedsTooLargeThreshold = false;
    EXPECT_EQ(FileNodeCaption(n), QStringLiteral("src/a.js [LARGE] [SENT]"));
    // Two decimals and units up to TB: 1536 / 1024 gives "1.50 KB", 1023 stays in bytes, and 3 <<
    // 50 bytes has no bigger unit so it reads "3072.00 TB".
    const struct
    {
        qint64 Size;
        const char *Text;
    } sizes[] = {{0, "0.00 B"}, {1023, "1023.00 B"}, {1536, "1.50 KB"}, {5LL << 40, "5.00 TB"}, {3LL << 50, "3072.00 TB"}};
    for (const auto &s : sizes)
        EXPECT_EQ(FileSizeText(s.Size), QLatin1String(s.Text));
}

// Batch size grows with the file count and the batch count is the count divided by the size,
// rounded up: 2001 files at 200 per batch give 11 batches, and one file still gives one batch.
TEST(FilePicker, BatchesScoresAndRecentFiles)
{
    const struct
    {
        int Files, Size, Batches;
    } rows[] = {{1000, 100, 10}, {100, 50, 2}, {5000, 200, 25}, {1, 50, 1}, {2001, 200, 11}};
    for (const auto &row : rows) {
        EXPECT_EQ(ProjectBatchSize(row.Files), row.Size) << row.Files;
        EXPECT_EQ(ProjectBatchCount(row.Files), row.Batches) << row.Files;
    }
    // A file named exactly as the filter gets ten times its relevance; a
    // match in the name beats one in the folder.
    // Ten-fold when the filter is the file's name; a match in the name is
    // worth 100 more than the folder match alone.
    const long double bare = FuzzyPathScore(QStringLiteral("app.js"), QStringLiteral("app.js"));
    // The bare fuzzy score must be positive, or the ten-fold checks below would hold trivially at
    // zero.
    EXPECT_GT(bare, 0);
    EXPECT_EQ(FilterScore(QStringLiteral("app.js"), QStringLiteral("app.js"), QString()), bare * 10);
    EXPECT_EQ(FilterScore(QStringLiteral("app.js"), QStringLiteral("src/app.js"), QStringLiteral("src/")),
              (std::max(bare, FuzzyPathScore(QStringLiteral("app.js"), QStringLiteral("src/app.js"))) + 100) * 10);
    // "lib" matches only the folder part, so the name score is 0, no 100 is added and nothing is
    // multiplied: the result equals the fuzzy score of the full path.
    const long double inFolder = FilterScore(QStringLiteral("lib"), QStringLiteral("lib/x.js"), QStringLiteral("lib/"));
    EXPECT_EQ(FuzzyPathScore(QStringLiteral("lib"), QStringLiteral("x.js")), 0);
    EXPECT_EQ(inFolder, FuzzyPathScore(QStringLiteral("lib"), QStringLiteral("lib/x.js")));
    // "sap" needs the "s" of "src/" and the "ap" of "app.js", so it can match only through folder
    // plus name.
    EXPECT_TRUE(FilterMatches(QStringLiteral("sap"), QStringLiteral("src/app.js"), QStringLiteral("src/")));
    // The same answers as the fuzzy matcher on the name and on folder + name.
    const struct
    {
        // The rows cover a repeated word, backslash and uppercase, single and double spaces, a
        // letter absent from the path, an empty name, accented letters in both cases, and
        // characters out of order.
        const char *Filter, *Name, *Folder;
    } same[] = {
        {"srcsrc", "src/a.js", "src/"}, {"SRC\\A", "src/a.js", "src/"}, {"a js", "src/a.js", "src/"},
        {"a  s", "src/a.js", "src/"},   {"b", "src/a.js", "src/"},        {"appjs", "app.js", ""},
        {"x", "", ""},                  {"\u00e9t\u00c9", "caf\u00e9/t\u00e9.css", "caf\u00e9/"}, {"js.", "a.js", ""},
    };
    for (const auto &row : same) {
        const QString f = QString::fromUtf8(row.Filter), n = QString::fromUtf8(row.Name), d = QString::fromUtf8(row.Folder);
        // The reference rule: a match on the name alone, or, when the folder is not empty, on
        // folder plus name.
        const bool reference = FuzzyPathMatches(f, n) || (!d.isEmpty() && FuzzyPathMatches(f, d + n));
        EXPECT_EQ(FilterMatches(f, n, d), reference) << row.Filter << " " << row.Name;
    }
    EXPECT_FALSE(FilterMatches(QStringLiteral("zzz"), QStringLiteral("src/app.js"), QStringLiteral("src/")));

    // RecentlySentFiles is global, so it is emptied before and after to keep other tests from
    // seeing these entries.
    RecentlySentFiles.clear();
    // Twelve adds keep the ten newest with "/f11" first; adding "/f5" again moves it to the front
    // and leaves the size at ten.
    for (int i = 0; i < 12; ++i)
        AddRecentlySentFile(QStringLiteral("/f%1").arg(i));
    EXPECT_EQ(RecentlySentFiles.size(), 10);
    EXPECT_EQ(RecentlySentFiles.front(), QStringLiteral("/f11"));
    AddRecentlySentFile(QStringLiteral("/f5"));
    EXPECT_EQ(RecentlySentFiles.size(), 10);
    EXPECT_EQ(RecentlySentFiles[0], QStringLiteral("/f5"));
    EXPECT_EQ(RecentlySentFiles[1], QStringLiteral("/f11"));
    RecentlySentFiles.clear();
}
