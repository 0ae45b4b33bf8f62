// Preview sizes and bookmarklet lists.
#include "previewaids.h"
#include "programfolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A size needs " x " between the numbers. The width is kept even when the height cannot be read,
// and a dash after the height ends it. Any text before the width makes both values 0. Because W
// and H start at -1, each case also shows that both values are always set.
TEST(PreviewSizes, ParseTable)
{
    struct TCase { const char *Text; int W; int H; };
    const TCase Cases[] = {
        {"1280 x 800", 1280, 800},
        {"1280 x 800 - Laptop", 1280, 800},
        {"360 x 640-Phone", 360, 640},   // a dash right after the height keeps its digits
        {"360 x 640 -Phone", 360, 640},
        {"", 0, 0},
        {"1280x800", 0, 0},              // no " x ": unreadable (not even a width)
        {"1280", 1280, 0},               // a width alone (fit mode)
        {"abc x 800", 0, 0},
        {"1280 x abc", 1280, 0},
        {"- 1280 x 800", 0, 0},
    };
    for (const TCase &C : Cases) {
        int W = -1, H = -1;
        ParsePreviewSize(QString::fromUtf8(C.Text), W, H);
        EXPECT_EQ(W, C.W) << C.Text;
        EXPECT_EQ(H, C.H) << C.Text;
    }
    // A zero width proposes 360 x 640. Otherwise the two given numbers are used.
    EXPECT_EQ(ProposedCustomSize(0, 500), QStringLiteral("360 x 640"));
    EXPECT_EQ(ProposedCustomSize(800, 500), QStringLiteral("800 x 500"));
}

TEST(PreviewSizes, ShippedListReads)
{
    // The shipped list needs at least three entries, each with a positive width and height. A
    // missing file gives an empty list.
    const QStringList Sizes = LoadPreviewSizes(ProgramDataFolder() + QStringLiteral("/preview_sizes.ini"));
    ASSERT_GE(Sizes.size(), 3);
    for (const QString &Line : Sizes) {
        int W = 0, H = 0;
        ParsePreviewSize(Line, W, H);
        EXPECT_GT(W, 0) << Line.toStdString();
        EXPECT_GT(H, 0) << Line.toStdString();
    }
    EXPECT_TRUE(LoadPreviewSizes(QStringLiteral("/nonexistent/preview_sizes.ini")).isEmpty());
}

TEST(Bookmarklets, ListStopsAtTheFirstIncompleteEntryAndStaysInItsFolder)
{
    QTemporaryDir Dir;
    const QString Ini = Dir.filePath(QStringLiteral("bookmarklets.ini"));
    QFile F(Ini);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    // Entry 2 has an empty name but a script, so it is kept. Entry 3 has no Script key, which ends
    // the list, so the complete entry 4 is never read.
    F.write("[Bookmarklets]\r\nName1=One\r\nScript1=one.js\r\nName2=\r\nScript2=two.js\r\nName3=Three\r\n"
            "Name4=Four\r\nScript4=four.js\r\n");
    F.close();
    const QList<TBookmarklet> List = LoadBookmarklets(Ini);
    ASSERT_EQ(List.size(), 2);
    EXPECT_EQ(List[0].Name, QStringLiteral("One"));
    // An empty name is shown as "Bookmarklet".
    EXPECT_EQ(List[1].Name, QStringLiteral("Bookmarklet")); // empty name
    EXPECT_EQ(List[1].Script, QStringLiteral("two.js"));
    EXPECT_EQ(BookmarkletScriptPath(QStringLiteral("/d/bm"), QStringLiteral("a.js")), QStringLiteral("/d/bm/a.js"));
    EXPECT_EQ(BookmarkletScriptPath(QStringLiteral("/d/bm"), QStringLiteral("sub/a.js")), QStringLiteral("/d/bm/sub/a.js"));
    // A script path is joined under the bookmarklet folder, so sub-folders work. A name that
    // climbs out of the folder, an absolute path, or an empty name each give an empty path.
    EXPECT_TRUE(BookmarkletScriptPath(QStringLiteral("/d/bm"), QStringLiteral("../../etc/x.js")).isEmpty());
    EXPECT_TRUE(BookmarkletScriptPath(QStringLiteral("/d/bm"), QStringLiteral("/etc/x.js")).isEmpty());
    EXPECT_TRUE(BookmarkletScriptPath(QStringLiteral("/d/bm"), QString()).isEmpty());
}
