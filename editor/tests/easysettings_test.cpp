/*
 * Checks the search settings: plain and pattern searches over a shared line store, the
 * first-search and empty-store cases, saving to and loading from the settings file, the defaults,
 * and nested update counting. Each search case fills a TEasySearchSettings and passes it a
 * TEasyStrings, a start point and a blank set. It then checks the returned flag, the point moved
 * to the match and the match length. The pattern test replaces the global pattern factory and sets
 * it back to empty before leaving, so later tests get the built-in matcher. The store test points
 * the settings folder at a temporary directory and clears that folder setting at the end.
 */
#include "easysettings.h"
#include "easystrings.h"
#include "faststrings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns one static store that is refilled on each call, so a reference from an earlier call now
// sees the latest text; every caller here finishes with its store before calling again.
TEasyStrings &Store(const QString &text)
{
    static TEasyStrings s;
    s.SetText(text);
    return s;
}

// "^" only: a pure anchor that matches at the start of a line.
struct StartAnchor : TEasySearchPattern {
    bool EmptyLine() const override { return true; }
    // Reports a match at column 1 with length 0 only when the search can still reach the line
    // start: forward from column 1 or before, backward from column 1 or after; otherwise it
    // returns 0.
    int FindString(QStringView, int start, bool forward, int &len) override
    {
        len = 0;
        return (forward ? start <= 1 : start >= 1) ? 1 : 0;
    }
};

} // namespace

// Columns count from 1. In "xabc abc" the whole word starts at 6, while without WholeWordsOnly the
// embedded "abc" at 2 comes first. A backward search only takes matches that start before its
// point, so from 4 in "abc abc" it returns 1, not 5.
TEST(EasySearchSettings, PlainSearch)
{
    const TEasyCharSet blank = EasyCharSet(" ");
    struct Case {
        const char *name;
        const char *text;
        const char *find;
        bool caseSensitive, wholeWords, forward;
        QPoint from;
        bool found;
        QPoint at;
    } cases[] = {
        {"whole word skips part", "xabc abc", "abc", false, true, true, {1, 0}, true, {6, 0}},
        {"part found without", "xabc abc", "abc", false, false, true, {1, 0}, true, {2, 0}},
        {"case-insensitive", "one\nTwo tWO", "two", false, false, true, {1, 0}, true, {1, 1}},
        {"case-sensitive", "one\nTwo tWO", "tWO", true, false, true, {1, 0}, true, {5, 1}},
        {"next line", "abc\nabc", "abc", false, false, true, {2, 0}, true, {1, 1}},
        {"trailing blanks never found", "ab  \nx", "  ", false, false, true, {1, 0}, false, {}},
        {"backwards", "abc abc\nx", "abc", false, false, false, {1, 1}, true, {5, 0}},
        {"backwards whole word", "abc xabc", "abc", false, true, false, {8, 0}, true, {1, 0}},
        {"backwards from inside", "abc abc", "abc", false, false, false, {4, 0}, true, {1, 0}},
        {"one-to-one upper case", "stra\u00dfe", "STRA\u00dfE", false, false, true, {1, 0}, true, {1, 0}},
        {"missing", "abc", "zz", false, false, true, {1, 0}, false, {}},
    };
    // In the upper-case case the match keeps the needle's length, so the reported len still equals
    // the needle size, as each case expects.
    for (const Case &c : cases) {
        TEasySearchSettings settings;
        settings.TextToFind = QString::fromUtf8(c.find);
        settings.CaseSensitive = c.caseSensitive;
        settings.WholeWordsOnly = c.wholeWords;
        settings.Direction = c.forward ? TEasySearchDirection::srForward : TEasySearchDirection::srBackward;
        // Search moves pt to the match start and sets len, so both are compared only when a match
        // is expected.
        QPoint pt = c.from;
        int len = 0;
        EXPECT_EQ(settings.Search(Store(QString::fromUtf8(c.text)), pt, len, blank), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(pt, c.at) << c.name;
            EXPECT_EQ(len, QString::fromUtf8(c.find).size()) << c.name;
        }
    }
}

TEST(EasySearchSettings, FirstSearchAndEmptyStore)
{
    TEasySearchSettings settings;
    settings.TextToFind = "a";
    TEasyStrings empty;
    QPoint pt(3, 4);
    int len = 0;
    EXPECT_FALSE(settings.Search(empty, pt, len, {}));
    EXPECT_EQ(pt, QPoint(3, 4));

    settings.FirstSearch = true;
    settings.Direction = TEasySearchDirection::srBackward;
    pt = QPoint(0, 0);
    EXPECT_TRUE(settings.Search(Store("a\nxa a\nb"), pt, len, {}));
    EXPECT_EQ(pt, QPoint(4, 1));
    EXPECT_FALSE(settings.FirstSearch);
}

// A zero-length match must not be returned again where it was just found: from (1,0) the "^"
// anchor yields (1,1), then (1,2), and a third search past the last line fails.
TEST(EasySearchSettings, PatternSearchMakesProgress)
{
    TEasySearchSettings settings;
    settings.RegularExpr = true;
    settings.TextToFind = "^";
    QPoint pt(1, 0);
    int len = -1;
    {
        // Without an installed engine the editor's own rule matcher serves.
        SetEasySearchPatternFactory({});
        TEasySearchSettings own;
        own.RegularExpr = true;
        own.TextToFind = "b+";
        QPoint at(0, 0);
        int found = -1;
        ASSERT_TRUE(own.Search(Store("a\nxbb\nc"), at, found, {}));
        EXPECT_EQ(at.y(), 1);
        EXPECT_EQ(found, 2);
    }
    // From here on every pattern is a StartAnchor, whatever its text or case flag.
    SetEasySearchPatternFactory([](const QString &, bool) { return std::make_unique<StartAnchor>(); });
    TEasyStrings &s = Store("a\nb\nc");
    for (int line = 1; line <= 2; ++line) {
        ASSERT_TRUE(settings.Search(s, pt, len, {}));
        EXPECT_EQ(pt, QPoint(1, line));
        EXPECT_EQ(len, 0);
    }
    EXPECT_FALSE(settings.Search(s, pt, len, {}));
    SetEasySearchPatternFactory({});
}

// Saving twice still leaves one line in the file, so a save replaces its key's line rather than
// adding another.
TEST(EasySearchSettings, StoreInPrivateFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("config");
    SetEasySettingsFolder(folder);
    EXPECT_EQ(EasySettingsFileName(), folder + "/EasySettings.txt");

    TEasySearchSettings saved;
    // The text holds " = " and a non-ASCII letter, so both the separator and UTF-8 must survive
    // the round trip.
    saved.TextToFind = QString::fromUtf8("f\u00fcr = x");
    saved.ReplaceWith = "y";
    saved.CaseSensitive = true;
    saved.Direction = TEasySearchDirection::srBackward;
    saved.Target = TEasySearchTarget::stOpenedDocs;
    saved.GotoLineNumber = 77;
    saved.ShowNotFound = false;
    saved.FileMask = "*.php";
    saved.SaveToStore();
    saved.SaveToStore();

    TEasyIniFile ini(EasySettingsFileName());
    ini.SetFileName(QString());
    EXPECT_EQ(ini.Lines().size(), 1);  // one line per key
    EXPECT_TRUE(ini.Lines().front().startsWith("SearchSettings="));
    // The settings file must not be readable by group or others.
    EXPECT_EQ(QFileInfo(EasySettingsFileName()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    TEasySearchSettings loaded;
    loaded.LoadFromStore();
    EXPECT_EQ(loaded.TextToFind, saved.TextToFind);
    EXPECT_EQ(loaded.ReplaceWith, "y");
    EXPECT_TRUE(loaded.CaseSensitive);
    EXPECT_EQ(loaded.Direction, TEasySearchDirection::srBackward);
    EXPECT_EQ(loaded.Target, TEasySearchTarget::stOpenedDocs);
    EXPECT_EQ(loaded.GotoLineNumber, 77);
    EXPECT_FALSE(loaded.ShowNotFound);
    EXPECT_EQ(loaded.FileMask, "*.php");

    TEasySearchSettings copy;
    // Assign copies the fields, checked here on the text and the target.
    copy.Assign(loaded);
    EXPECT_EQ(copy.TextToFind, loaded.TextToFind);
    EXPECT_EQ(copy.Target, loaded.Target);

    // Without a folder set: the user's configuration folder, never the
    // shared temporary folder.
    SetEasySettingsFolder(QString());
    EXPECT_FALSE(EasySettingsFileName().startsWith(QDir::tempPath()));
    EXPECT_TRUE(EasySettingsFileName().startsWith(QDir::homePath()));
}

TEST(EasySearchSettings, DefaultsAndGlobals)
{
    TEasySearchSettings s;
    EXPECT_EQ(s.Origin, TEasySearchOrigin::sgEntireScope);
    EXPECT_EQ(s.Target, TEasySearchTarget::stDirectories);
    EXPECT_TRUE(s.ShowNotFound);
    EXPECT_TRUE(s.PromptOnReplace);
    // GlobalSearchSettings hands out one shared object, and a local settings object is not found
    // among the globals.
    EXPECT_EQ(&GlobalSearchSettings(), &GlobalSearchSettings());
    EXPECT_EQ(FindGlobalSettings(&s), nullptr);

    struct Counting : TEasySettings {
        int *applied;
        explicit Counting(int *a) : applied(a) {}
        // Counts Apply calls so that the update nesting can be watched.
        void Apply() override { ++*applied; }
    };
    int applied = 0;
    Counting c(&applied);
    // Apply runs once, and only when the outermost EndUpdate balances the first BeginUpdate.
    c.BeginUpdate();
    c.BeginUpdate();
    c.EndUpdate();
    EXPECT_EQ(applied, 0);
    c.EndUpdate();
    EXPECT_EQ(applied, 1);
}
