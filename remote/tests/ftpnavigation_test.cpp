// The FTP manager's navigation rules: histories, synchronized moves over
// whole path components, path bars, bookmarks, the chosen folder's
// location and the progress bar's scale.
#include "ftpnavigation.h"

#include <gtest/gtest.h>

// Visit appends only a folder that differs from the current entry, and a visit after Back or
// Forward first drops every entry past Index. The test checks both rules by reporting each move as
// a visit.
TEST(FtpNavigation, HistoryDropsForwardEntriesAndIgnoresTheCurrentFolder)
{
    TFolderHistory h;
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_FALSE(h.CanGoForward());
    // On an empty history Back returns an empty string rather than failing, so callers test
    // CanGoBack first.
    EXPECT_TRUE(h.Back().isEmpty());
    // The second "/a/b/c" equals the current entry and is ignored. That leaves four entries, with
    // Index 3 pointing at the last one.
    for (const char *f : {"/", "/a", "/a/b", "/a/b/c", "/a/b/c"})
        h.Visit(QString::fromLatin1(f));
    EXPECT_EQ(h.Entries, (QStringList{"/", "/a", "/a/b", "/a/b/c"}));
    EXPECT_EQ(h.Index, 3);
    // Back three times, each move reported as a visit of the folder it
    // went to: nothing is added.
    for (const char *f : {"/a/b", "/a", "/"}) {
        ASSERT_TRUE(h.CanGoBack());
        const QString to = h.Back();
        EXPECT_EQ(to, QString::fromLatin1(f));
        // Back has already moved Index onto "to". Visiting that same folder therefore adds
        // nothing, which is why the entry count stays at four.
        h.Visit(to);
    }
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_TRUE(h.CanGoForward());
    EXPECT_EQ(h.Entries.size(), 4);
    EXPECT_EQ(h.Forward(), QStringLiteral("/a"));
    h.Visit(QStringLiteral("/a"));
    EXPECT_EQ(h.Back(), QStringLiteral("/"));
    h.Visit(QStringLiteral("/"));
    // A new folder drops the three forward entries.
    h.Visit(QStringLiteral("/z"));
    EXPECT_EQ(h.Entries, (QStringList{"/", "/z"}));
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_TRUE(h.CanGoBack());
    // Letter case counts: /Z is another folder.
    h.Visit(QStringLiteral("/Z"));
    // The comparison with the current entry is case-sensitive, so "/Z" becomes a third entry.
    EXPECT_EQ(h.Entries.size(), 3);
    h.Clear();
    // After Clear, Index is -1 and no move is possible.
    EXPECT_EQ(h.Index, -1);
    EXPECT_FALSE(h.CanGoBack());
}

// SynchronizedLocalMove gives the relative path from the current remote folder to the target by
// comparing whole "/"-separated components. CombineLocalFolder then applies that path to the local
// folder, so both panes make the same move.
TEST(FtpNavigation, SynchronizedMovesGoOverWholeComponents)
{
    const struct
    {
        const char *Current, *Target, *Rel, *LocalFrom, *LocalTo;
    } table[] = {
        {"/www/site", "/www/other", "../other", "/home/u/web/site", "/home/u/web/other"},
        // /www is not a prefix of /www2: the sibling.
        {"/www", "/www2", "../www2", "/home/u/web/www", "/home/u/web/www2"},
        {"/www2", "/www", "../www", "/home/u/web/www2", "/home/u/web/www"},
        {"/", "/www", "www", "/home/u/web", "/home/u/web/www"},
        {"/www", "/", "..", "/home/u/web/www", "/home/u/web"},
        {"/www/", "/www", "", "/home/u/web", "/home/u/web"},
        {"/a/b/c", "/a/x/y", "../../x/y", "/l/b/c", "/l/x/y"},
        {"/Www", "/www", "../www", "/l/Www", "/l/www"},
        // Relative targets are taken as they are.
        {"/www", "img", "img", "/l/www", "/l/www/img"},
        {"/www", "img/", "img", "/l/www", "/l/www/img"},
        {"/www/img", "..", "..", "/l/www/img", "/l/www"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(std::string(row.Current) + " -> " + row.Target);
        const QString rel = SynchronizedLocalMove(QString::fromLatin1(row.Current), QString::fromLatin1(row.Target));
        EXPECT_EQ(rel, QString::fromLatin1(row.Rel));
        // An empty relative path means there is nothing to move, so the local side is checked only
        // when a move exists.
        if (!rel.isEmpty())
            EXPECT_EQ(CombineLocalFolder(QString::fromLatin1(row.LocalFrom), rel), QString::fromLatin1(row.LocalTo));
    }
    // Local to remote: the same way, "/" joined.
    EXPECT_EQ(RelativeFolderPath(QStringLiteral("/l/web"), QStringLiteral("/l/web/img")), QStringLiteral("img"));
    EXPECT_EQ(RelativeFolderPath(QStringLiteral("/l/web/img"), QStringLiteral("/l/web")), QStringLiteral(".."));
    EXPECT_TRUE(RelativeFolderPath(QStringLiteral("/l/web/"), QStringLiteral("/l/web")).isEmpty());
    // Climbing above the root fails; a rooted move replaces the base.
    EXPECT_TRUE(CombineLocalFolder(QStringLiteral("/a"), QStringLiteral("../..")).isEmpty());
    // A rooted path ignores the base, and "." components are dropped: "/b/./c" becomes "/b/c".
    EXPECT_EQ(CombineLocalFolder(QStringLiteral("/a"), QStringLiteral("/b/./c")), QStringLiteral("/b/c"));
}

TEST(FtpNavigation, PathBarItems)
{
    // Each item is flattened to "Caption>Target" so that a whole bar compares as one string list.
    auto captions = [](const QList<TPathBarItem> &Items) {
        QStringList c;
        for (const TPathBarItem &i : Items)
            c << i.Caption + u'>' + i.Target;
        return c;
    };
    // The first item is captioned with the host and targets "/". Every later component adds an
    // item whose target is the path up to and including it.
    EXPECT_EQ(captions(PathBarItems(QStringLiteral("/home/user"), QStringLiteral("example.org"))),
              (QStringList{"example.org>/", "home>/home", "user>/home/user"}));
    EXPECT_EQ(captions(PathBarItems(QStringLiteral("/"), QStringLiteral("h"))), (QStringList{"h>/"}));
    // A trailing "/" adds no item; an empty inner piece is kept.
    EXPECT_EQ(captions(PathBarItems(QStringLiteral("/a//b/"), QStringLiteral("h"))),
              (QStringList{"h>/", "a>/a", ">/a/", "b>/a//b"}));
    // Without a host argument, the root item's caption is empty.
    EXPECT_EQ(captions(PathBarItems(QStringLiteral("/home/me/web"))),
              (QStringList{">/", "home>/home", "me>/home/me", "web>/home/me/web"}));
    // An empty path yields no items, not even the root item.
    EXPECT_TRUE(PathBarItems(QString()).isEmpty());
}

TEST(FtpNavigation, BookmarksKeepTheirFirstPlace)
{
    QStringList list;
    // Empty entries are skipped. "/WWW" matches "/www" without regard to case, so it replaces that
    // entry's text in its first place instead of being appended.
    for (const char *e : {"/www", "/img", "", "/WWW", "/css"})
        AddBookmark(list, QString::fromLatin1(e));
    EXPECT_EQ(list, (QStringList{"/WWW", "/img", "/css"}));
    // Bookmarks are joined with "|". Reading them back drops empty pieces, including the ones at
    // either end.
    EXPECT_EQ(BookmarksText(list), QStringLiteral("/WWW|/img|/css"));
    EXPECT_EQ(BookmarksFromText(QStringLiteral("|/a||/b|")), (QStringList{"/a", "/b"}));
    EXPECT_TRUE(BookmarksFromText(QString()).isEmpty());
}

// The location is "FTP::", the site name, a backslash, the folder and a closing "|". A typed name
// is trimmed and joined to the folder with exactly one "/", so a folder ending in "/" gains no
// second slash.
TEST(FtpNavigation, ChosenFolderLocation)
{
    const struct
    {
        const char *Dir, *Typed, *Location;
    } table[] = {
        {"/www", "", "FTP::site\\/www|"},
        {"/www", "img", "FTP::site\\/www/img|"},
        {"/www/", "img", "FTP::site\\/www/img|"},
        {"/www", "  img ", "FTP::site\\/www/img|"},
        {"/", "", "FTP::site\\/|"},
    };
    for (const auto &row : table)
        EXPECT_EQ(ChosenFolderLocation(QStringLiteral("site"), QString::fromLatin1(row.Dir),
                                       QString::fromLatin1(row.Typed)),
                  QString::fromLatin1(row.Location))
            << row.Dir << " + " << row.Typed;
}

// Totals up to 65535 are shown as raw byte counts, and larger totals are scaled to a maximum of
// 100. For example, 70000 with 35000 done gives 100 and 50. A negative total, a negative done or a
// zero total gives 0 and 0. The 5·2^32 row gives 20 without overflowing int.
TEST(FtpNavigation, ProgressBarScaleAndNameColumn)
{
    const struct
    {
        qint64 Total, Done;
        int Maximum, Position;
    } table[] = {
        {70000, 35000, 100, 50}, {65536, 65536, 100, 100}, {65535, 1000, 65535, 1000},
        {-1, 10, 0, 0},          {100, -5, 0, 0},          {0, 0, 0, 0},
        {qint64(5) << 32, qint64(1) << 32, 100, 20},
    };
    for (const auto &row : table) {
        // Starting from -7 proves the function writes both outputs in every row, including the
        // rejected ones.
        int max = -7, pos = -7;
        TransferProgressBar(row.Total, row.Done, max, pos);
        EXPECT_EQ(max, row.Maximum) << row.Total << "/" << row.Done;
        EXPECT_EQ(pos, row.Position) << row.Total << "/" << row.Done;
    }
    // Three window sizes with their expected name-column widths; in the last row the result equals
    // the fourth argument, 170.
    EXPECT_EQ(RemoteNameColumnWidth(800, 400, 20, 170), 340);
    EXPECT_EQ(RemoteNameColumnWidth(500, 200, 20, 170), 280);
    EXPECT_EQ(RemoteNameColumnWidth(300, 200, 20, 170), 170);
}
