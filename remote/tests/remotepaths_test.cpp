// Path helpers, permission texts, locations and the listing parsers.
#include "ftplisting.h"
#include "remotepaths.h"

#include <gtest/gtest.h>

TEST(RemotePaths, AbsoluteAndParent)
{
    // A relative name is joined to the current folder with exactly one "/". An empty folder acts
    // as the root, and a name already starting with "/" is taken as it is.
    struct Row { const char *cur, *name, *abs; } rows[] = {
        {"/", "a.txt", "/a.txt"}, {"/www", "a.txt", "/www/a.txt"}, {"", "a.txt", "/a.txt"},
        {"/www/", "a.txt", "/www/a.txt"}, {"/www", "/x/a.txt", "/x/a.txt"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(AbsoluteRemotePath(QString::fromUtf8(r.cur), QString::fromUtf8(r.name)), QString::fromUtf8(r.abs)) << r.cur << " " << r.name;
    // The parent is everything before the last "/", and the root is its own parent. A trailing "/"
    // counts as that last slash, so "/a/b/" gives "/a/b".
    struct P { const char *in, *out; } parents[] = {{"/", "/"}, {"/a", "/"}, {"/a/b", "/a"}, {"/a/b/", "/a/b"}};
    for (const P &p : parents)
        EXPECT_EQ(RemoteParentDir(QString::fromUtf8(p.in)), QString::fromUtf8(p.out)) << p.in;
}

TEST(RemotePaths, ExtensionsAndAsciiList)
{
    // A leading dot alone does not start an extension, dots in folder names are ignored, and the
    // result keeps its dot and letter case.
    EXPECT_EQ(RemoteFileExt(QStringLiteral(".htaccess")), QString());
    EXPECT_EQ(RemoteFileExt(QStringLiteral("/a.b/index.HTML")), QStringLiteral(".HTML"));
    // The list holds upper-case names without dots, while the extension carries a dot and may be
    // lower case, so the match ignores both case and the dot; an empty extension never matches.
    EXPECT_TRUE(IsAsciiExtension(QStringLiteral("ASP,CFM"), QStringLiteral(".asp")));
    EXPECT_FALSE(IsAsciiExtension(QStringLiteral("ASP,CFM"), QString()));
    EXPECT_FALSE(IsAsciiExtension(QStringLiteral("ASP,CFM"), QStringLiteral(".png")));
}

TEST(RemotePaths, PermissionTextToModeCountsOnlyTheLettersOfEachPlace)
{
    // The mode is three decimal digits, one per place, each the sum of r=4, w=2 and x=1, so
    // "-rw-r-----" gives 6, 4 and 0, that is 640. A text without the leading type letter gives 0.
    struct Row { const char *text; int mode; } rows[] = {
        {"drwxr-xr-x", 755}, {"-rw-r--r--", 644}, {"rwxr-xr-x", 0}, {"-rw-r-----", 640},
        // s, t, S and T in an execute place are no execute letter.
        {"drwsr-xr-x", 655}, {"drwxr-sr-x", 745}, {"drwxrwxrwt", 776}, {"-rwSr--r--", 644}, {"drwxrwxrwT", 776},
    };
    for (const Row &r : rows)
        EXPECT_EQ(PermissionTextToMode(QString::fromUtf8(r.text)), r.mode) << r.text;
    // Each decimal digit is read as an octal digit, so 640 becomes 0640; any digit above 7, such
    // as the 8 and 9 in 689, gives -1.
    EXPECT_EQ(ModeToPermissionBits(640), 0640);
    EXPECT_EQ(ModeToPermissionBits(0), 0);
    EXPECT_EQ(ModeToPermissionBits(689), -1);
}

TEST(RemotePaths, NamesThatMayNotBecomeLocalPaths)
{
    // A name is rejected if it is empty, is "." or "..", or holds either slash, a line break or a
    // NUL. Names that merely contain dots or non-ASCII letters pass.
    for (const char *bad : {"..", ".", "a/b", "..\\x", "x\r\nDELE y", "", "a\\b"})
        EXPECT_FALSE(IsSafeLocalComponent(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(IsSafeLocalComponent(QString(QChar(0)) + u'x'));
    for (const char *good : {"a.html", "..x", "x..", "ümlaut ñ.txt", ".htaccess"})
        EXPECT_TRUE(IsSafeLocalComponent(QString::fromUtf8(good))) << good;
}

TEST(RemotePaths, UrlNamesTheKindHostPortAndFolder)
{
    // The scheme follows the kind: ftp for plain and explicit FTPS, ftps for implicit FTPS and
    // sftp for SFTP. The port appears only when it differs from that scheme's default (21, 990 or
    // 22), and an IPv6 host is put in brackets. The folder always ends in "/", and each segment is
    // percent-encoded from UTF-8 while its slashes stay.
    struct Row { TFtpServerType kind; const char *host; int port; const char *dir; const char *url; } rows[] = {
        {fstFTP, "h", 21, "/www/site", "ftp://h/www/site/"},
        {fstFTP, "h", 2121, "/", "ftp://h:2121/"},
        {fstFTP, "h", 21, "", "ftp://h/"},
        {fstFTPSExplicit, "h", 21, "/a/", "ftp://h/a/"},
        {fstFTPSImplicit, "h", 990, "/a", "ftps://h/a/"},
        {fstFTPSImplicit, "h", 9990, "/a", "ftps://h:9990/a/"},
        {fstSFTP, "h", 22, "/home/u", "sftp://h/home/u/"},
        {fstSFTP, "h", 2222, "/", "sftp://h:2222/"},
        {fstFTP, "::1", 21, "/a", "ftp://[::1]/a/"},
        {fstFTP, "fe80::1", 2121, "/", "ftp://[fe80::1]:2121/"},
        {fstFTP, "h", 21, "/my site/ä#1?", "ftp://h/my%20site/%C3%A4%231%3F/"},
    };
    for (const Row &r : rows) {
        TFtpConnectionData c;
        c.ServerType = r.kind;
        c.Server = QString::fromUtf8(r.host);
        c.Port = r.port;
        EXPECT_EQ(RemoteUrl(c, QString::fromUtf8(r.dir)), QString::fromUtf8(r.url)) << r.url;
    }
}

TEST(FtpListing, UnixDosAndMlsdLines)
{
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    // Unix lines take the name from after the date, keeping its spaces and leaving out a link's
    // target ("www -> ." gives "www"). A line with only one name column before the size gets no
    // group, DOS lines mark folders with "<DIR>" as the attribute, and sizes beyond 32 bits are
    // kept whole.
    struct Row { bool mlsd; const char *line; const char *name; qint64 size; TRemoteItemType type; const char *attrib; const char *owner; const char *group; } rows[] = {
        {false, "drwxr-xr-x    2 web      users        4096 Jan  1 12:00 dir", "dir", 4096, ritDirectory, "drwxr-xr-x", "web", "users"},
        {false, "-rw-r--r--   1 tester   0               6 Dec 12 18:07 a b.txt", "a b.txt", 6, ritFile, "-rw-r--r--", "tester", "0"},
        {false, "lrwxrwxrwx   1 u g 1 Mar  3  2020 www -> .", "www", 1, ritLink, "lrwxrwxrwx", "u", "g"},
        {false, "-rw-r--r--   1 u g 4294967295 Mar  3  2020 big.bin", "big.bin", 4294967295LL, ritFile, "-rw-r--r--", "u", "g"},
        {false, "-rw-r--r--   1 u g 6442450944 Mar  3  2020 huge.bin", "huge.bin", 6442450944LL, ritFile, "-rw-r--r--", "u", "g"},
        {false, "-rwsr-xr-x   1 u 77 Mar  3  2020 nogroup", "nogroup", 77, ritFile, "-rwsr-xr-x", "u", ""},
        {false, "-rw-r--r--   1 u g 5 Mar  3 10:00 ñandú.html", "ñandú.html", 5, ritFile, "-rw-r--r--", "u", "g"},
        {false, "01-15-24  03:04PM       <DIR>          My Folder", "My Folder", 0, ritDirectory, "<DIR>", "", ""},
        {false, "01-15-24  03:04PM           4294967295 big.bin", "big.bin", 4294967295LL, ritFile, "", "", ""},
        {true, "type=file;size=4294967295;modify=20240101120000;UNIX.mode=0640;UNIX.ownername=web; f.txt", "f.txt", 4294967295LL, ritFile, "-rw-r-----", "web", ""},
        {true, "type=dir;modify=20240101120000;UNIX.mode=02755; sub dir", "sub dir", 0, ritDirectory, "drwxr-sr-x", "", ""},
        {true, "type=OS.unix=symlink;size=1;UNIX.mode=0777; www", "www", 1, ritLink, "lrwxrwxrwx", "", ""},
    };
    for (const Row &r : rows) {
        const auto it = r.mlsd ? ParseMlsdLine(QString::fromUtf8(r.line)) : ParseListLine(QString::fromUtf8(r.line), now);
        ASSERT_TRUE(it.has_value()) << r.line;
        EXPECT_EQ(it->Name, QString::fromUtf8(r.name)) << r.line;
        EXPECT_EQ(it->Size, r.size) << r.line;
        EXPECT_EQ(it->ItemType, r.type) << r.line;
        EXPECT_EQ(it->ItemAttrib, QString::fromUtf8(r.attrib)) << r.line;
        EXPECT_EQ(it->OwnerName, QString::fromUtf8(r.owner)) << r.line;
        EXPECT_EQ(it->GroupName, QString::fromUtf8(r.group)) << r.line;
    }
    // A date without a year lies in the last twelve months.
    const auto dec = ParseListLine(QStringLiteral("-rw-r--r-- 1 u g 6 Dec 12 18:07 a"), now);
    // Relative to the fixed now above, a December day of the current year would still lie ahead,
    // so the parser takes the year before.
    EXPECT_EQ(dec->ModifiedDate.date(), QDate(2025, 12, 12));
    EXPECT_FALSE(ParseListLine(QStringLiteral("total 12"), now).has_value());
    // An entry of type cdir, the listed folder itself, yields nothing.
    EXPECT_FALSE(ParseMlsdLine(QStringLiteral("type=cdir;modify=20240101120000; .")).has_value());
    // The total line and the "." and ".." folders are dropped, leaving only "x".
    const TRemoteFileList l = ParseListing("total 2\r\ndrwxr-xr-x 2 u g 4096 Jan 1 2020 .\r\ndrwxr-xr-x 2 u g 4096 Jan 1 2020 ..\r\n-rw-r--r-- 1 u g 3 Jan 1 2020 x\r\n", false, now);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].Name, QStringLiteral("x"));
}

TEST(FtpListing, MlsdTimesAreUtcTurnedLocal)
{
    // Entries sharing a time and entries with their own, fractions of a
    // second, and times that are no times.
    const QByteArray data = "type=file;modify=20240101120000; a\r\n"
                            "type=file;modify=20240101120000; b\r\n"
                            "type=file;modify=20230615083009.123; c\r\n"
                            "type=file;modify=20241301120000; d\r\n"
                            "type=file;modify=2024010112; e\r\n"
                            "type=file;modify=2024x101120000; f\r\n"
                            "type=file;modify=20240101120000; g\r\n";
    // Every line becomes an entry even when its time is invalid. A bad modify fact, such as month
    // 13, a time cut off at the hour or a non-digit, leaves ModifiedDate invalid instead of
    // dropping the line.
    const TRemoteFileList l = ParseListing(data, true, QDateTime::currentDateTime());
    ASSERT_EQ(l.size(), 7);
    const QDateTime noon(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC), june(QDate(2023, 6, 15), QTime(8, 30, 9), Qt::UTC);
    // Valid modify facts are read as UTC and turned into local time. The ".123" fraction must be
    // dropped, because the expected time has whole seconds and the comparison includes
    // milliseconds.
    const QDateTime expected[] = {noon.toLocalTime(), noon.toLocalTime(), june.toLocalTime(), {}, {}, {}, noon.toLocalTime()};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(l[i].ModifiedDate.isValid(), expected[i].isValid()) << i;
        if (expected[i].isValid()) {
            EXPECT_EQ(l[i].ModifiedDate, expected[i]) << i;
            // The spec itself is checked because QDateTime equality compares instants, so a UTC
            // value of the same moment would still compare equal.
            EXPECT_EQ(l[i].ModifiedDate.timeSpec(), Qt::LocalTime) << i;
        }
    }
}

TEST(FtpListing, MlstFactsAskedFromFeatures)
{
    // Starred facts are the ones the server sends already. The answer lists the wanted facts the
    // server offers, in a fixed order and in the server's spelling, each ending in ";". Perm
    // stands in when UNIX.mode is missing, and UNIX.owner and UNIX.group stand in when the names
    // are missing. The answer is empty when the starred set already matches what is wanted or when
    // there is no MLST line.
    struct Row { const char *feature, *ask; } rows[] = {
        // the facts a busy server works out for nothing are left out
        {"MLST modify*;perm*;size*;type*;unique*;UNIX.group*;UNIX.groupname*;UNIX.mode*;UNIX.owner*;UNIX.ownername*;",
         "type;size;modify;UNIX.mode;UNIX.ownername;UNIX.groupname;"},
        // already what the listing needs: nothing to ask
        {"MLST modify*;perm;size*;type*;UNIX.groupname*;UNIX.mode*;UNIX.ownername*;", ""},
        // fallbacks where the names or the mode are missing
        {"MLST Type*;Size*;Modify*;Perm*;Unique*;UNIX.owner*;UNIX.group*;", "Type;Size;Modify;Perm;UNIX.owner;UNIX.group;"},
        {"MLST type*;size*;modify*;perm*;", ""},
        {"MLST type;size;modify", "type;size;modify;"},
        {"MLST ", ""},
        {"UTF8", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(MlstFactsToAsk(QString::fromUtf8(r.feature)), QString::fromUtf8(r.ask)) << r.feature;
}
