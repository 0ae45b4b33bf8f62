// Remote locations, the transfers' temporary files and the mapping of a
// project's files to their remote place.
#include "remotelocation.h"
#include "sysprocs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

TEST(RemoteLocation, Parts)
{
    // Each row splits one location. The site runs from after "FTP::" up to the escaped "\/", the
    // folder from that slash to the first "|", and the file is everything after it. Without "\/"
    // the site and folder are empty, and without "|" the folder is empty as well as the file. The
    // prefix matches in any letter case, as the "ftp::" row shows.
    struct Row { const char *location, *site, *dir, *file; } rows[] = {
        {"FTP::site\\/public_html|index.html", "site", "/public_html", "index.html"},
        {"FTP::site\\/www|", "site", "/www", ""},
        {"FTP::no-backslash|a.html", "", "", "a.html"},
        {"FTP::127.0.0.1:2121\\/www|a.html", "127.0.0.1:2121", "/www", "a.html"},
        // The folder ends at the first "|"; the rest is the file.
        {"FTP::s\\/a|b|c.html", "s", "/a", "b|c.html"},
        {"FTP::s\\/only-folder", "s", "", ""},
        {"ftp::Mixed Case\\/x y|z.css", "Mixed Case", "/x y", "z.css"},
    };
    for (const Row &r : rows) {
        const QString l = QString::fromUtf8(r.location);
        EXPECT_EQ(FtpLocationSite(l), QString::fromUtf8(r.site)) << r.location;
        EXPECT_EQ(FtpLocationDir(l), QString::fromUtf8(r.dir)) << r.location;
        EXPECT_EQ(FtpLocationFile(l), QString::fromUtf8(r.file)) << r.location;
    }
    // MakeFtpLocation is the inverse of the three getters: upper-case prefix, site, "\/" plus
    // folder, "|", then the file.
    EXPECT_EQ(MakeFtpLocation(QStringLiteral("t"), QStringLiteral("/www"), QStringLiteral("a.html")),
              QStringLiteral("FTP::t\\/www|a.html"));
}

TEST(RemoteLocation, NamesAndSubPaths)
{
    // A path separator, drive colon, wildcard, quote, angle bracket or "|" makes a remote name
    // invalid, and so does the empty name.
    for (const char *bad : {"", "a/b", "a\\b", "c:", "x*", "what?", "q\"", "<a", "a>", "a|b"})
        EXPECT_FALSE(IsValidRemoteName(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(IsValidRemoteName(QStringLiteral("index.html")));
    // An upload's remote name is the local file's own name, never its path.
    EXPECT_EQ(FileNameAfterBackslash(QStringLiteral("/home/u/site/img/logo.png")), QStringLiteral("logo.png"));
    // Both separator styles cut the name: a Windows path ends at its last backslash, a Unix path
    // at its last slash, and a name with neither comes back whole.
    EXPECT_EQ(FileNameAfterBackslash(QStringLiteral("C:\\site\\a.css")), QStringLiteral("a.css"));
    EXPECT_EQ(FileNameAfterBackslash(QStringLiteral("plain")), QStringLiteral("plain"));

    // ApplyTransferSubPath appends the sub-path to both the local base and the remote folder in
    // place, adding "/" only where the left side lacks one. An empty sub-path leaves both as
    // given, and an empty remote folder receives the bare sub-path ("x", not "/x").
    struct Row { const char *sub, *base, *dir, *baseOut, *dirOut; } rows[] = {
        {"css/img", "/p/site/", "/www", "/p/site/css/img", "/www/css/img"},
        {"css/", "/p/site", "/www/", "/p/site/css/", "/www/css/"},
        {"", "/p/site/", "/www", "/p/site/", "/www"},
        {"x", "/p/", "", "/p/x", "x"},
    };
    for (const Row &r : rows) {
        QString base = QString::fromUtf8(r.base), dir = QString::fromUtf8(r.dir);
        ApplyTransferSubPath(QString::fromUtf8(r.sub), base, dir);
        EXPECT_EQ(base, QString::fromUtf8(r.baseOut)) << r.sub;
        EXPECT_EQ(dir, QString::fromUtf8(r.dirOut)) << r.sub;
    }
}

TEST(RemoteLocation, ProjectFilesKeepTheirCaseAndEndAtASeparator)
{
    // Each row asks whether a file lies under the root and, if so, checks its relative path and
    // how that splits into a folder part ending in "/" and a bare name. The match is
    // case-sensitive and must end at a separator, so "/site2" is outside "/site", the root is not
    // inside itself, and an empty root contains nothing.
    struct Row { const char *file, *root; bool inside; const char *rel, *sub, *name; } rows[] = {
        {"/Site/css/Main.css", "/Site", true, "css/Main.css", "css/", "Main.css"},
        {"/Site/css/Main.css", "/Site/", true, "css/Main.css", "css/", "Main.css"},
        {"/Site/index.html", "/Site", true, "index.html", "", "index.html"},
        // Not a prefix at a separator, or another letter case: another folder.
        {"/site2/index.html", "/site", false, "", "", ""},
        {"/site/index.html", "/Site", false, "", "", ""},
        {"/Site", "/Site", false, "", "", ""},
        {"/a/b.html", "", false, "", "", ""},
    };
    for (const Row &r : rows) {
        QString rel;
        EXPECT_EQ(ProjectRelativePath(QString::fromUtf8(r.file), QString::fromUtf8(r.root), rel), r.inside) << r.file;
        if (!r.inside)
            continue;
        EXPECT_EQ(rel, QString::fromUtf8(r.rel));
        QString sub, name;
        SplitProjectSubPath(rel, sub, name);
        EXPECT_EQ(sub, QString::fromUtf8(r.sub));
        EXPECT_EQ(name, QString::fromUtf8(r.name));
    }
    // A trailing slash is added only when missing, so both spellings of the root give the same
    // base.
    EXPECT_EQ(ProjectBaseDir(QStringLiteral("/Site")), QStringLiteral("/Site/"));
    EXPECT_EQ(ProjectBaseDir(QStringLiteral("/Site/")), QStringLiteral("/Site/"));
}

TEST(RemoteLocation, TemporaryFilesAreCreatedExclusively)
{
    const QString dir = GetTempDirectory();
    // The folder must end in "/", because each name's absolute path plus "/" is compared against
    // it below.
    ASSERT_FALSE(dir.isEmpty());
    QStringList made;
    for (int i = 0; i < 50; ++i) {
        const QString n = NewFtpTempFileName();
        ASSERT_TRUE(QFileInfo(n).isFile()) << qPrintable(n); // made, so no other window can take it
        EXPECT_TRUE(QFileInfo(n).fileName().startsWith(QStringLiteral("qfftp")));
        EXPECT_TRUE(n.endsWith(QStringLiteral(".tmp")));
        EXPECT_EQ(QFileInfo(n).absolutePath() + u'/', dir);
        EXPECT_FALSE(made.contains(n));
        made << n;
    }
    QStringList batch;
    NewFtpTempFileNames(batch, 3);
    ASSERT_EQ(batch.size(), 3);
    // A batch shares one stem, the part of the first name before its last "_", followed by
    // "_0.tmp", "_1.tmp" and "_2.tmp" in order, each file already created.
    const QString stem = batch[0].left(batch[0].lastIndexOf(u'_'));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(batch[i], stem + u'_' + QString::number(i) + QStringLiteral(".tmp"));
        EXPECT_TRUE(QFileInfo(batch[i]).isFile());
    }
    // Anything else in the folder stays.
    QFile other(dir + QStringLiteral("keep-me.tmp"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // Every single and batch file made above must be removed, while the unrelated "keep-me.tmp" in
    // the same folder survives; it is deleted by hand afterwards.
    DeleteFtpTempFiles();
    for (const QString &n : made + batch)
        EXPECT_FALSE(QFileInfo::exists(n)) << qPrintable(n);
    EXPECT_TRUE(other.exists());
    other.remove();
}

TEST(RemoteLocation, SizesDatesAndResults)
{
    // The C locale fixes the decimal point to ".", so the expected texts do not depend on the
    // machine's locale.
    QLocale::setDefault(QLocale::c());
    // Sizes below 1024 are plain bytes with " b"; from 1024 on, the value is divided by 1024 per
    // unit step and shown with two decimals, so 1536 / 1024 gives "1.50 KB".
    struct Row { qint64 size; const char *text; } rows[] = {
        {0, "0 b"}, {1023, "1023 b"}, {1024, "1.00 KB"}, {1536, "1.50 KB"}, {1048576, "1.00 MB"}, {1073741824, "1.00 GB"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(FormatRemoteFileSize(r.size), QString::fromUtf8(r.text)) << r.size;

    const QDateTime t(QDate(2024, 5, 17), QTime(13, 45, 58));
    const quint32 dos = DateTimeToFileDate(t);
    // The packed DOS date holds the year minus 1980 (44 here) in the top bits, then month, day,
    // hour and minute, with the seconds halved (58 gives 29). The round trip below returns the
    // same time only because the seconds are even.
    EXPECT_EQ(dos, quint32((44u << 25) | (5u << 21) | (17u << 16) | (13u << 11) | (45u << 5) | 29u));
    EXPECT_EQ(FileDateToDateTime(dos), t);
    // A date before 1980 packs to 0, and 0 reads back as an invalid date time.
    EXPECT_EQ(DateTimeToFileDate(QDateTime(QDate(1979, 12, 31), QTime(0, 0))), 0u);
    EXPECT_FALSE(FileDateToDateTime(0).isValid());

    QStringList results;
    // A successful path is recorded as "path=packed date" and keeps the date of its first report;
    // a failed transfer appears as its bare path, and an empty path adds nothing.
    AddTransferResult(results, QStringLiteral("css/a.css"), true, t);
    AddTransferResult(results, QStringLiteral("css/a.css"), true, t.addSecs(60)); // once
    AddTransferResult(results, QStringLiteral("b.html"), false, t);
    AddTransferResult(results, QString(), true, t);
    EXPECT_EQ(results, QStringList({QStringLiteral("css/a.css=") + QString::number(dos), QStringLiteral("b.html")}));
}
