/*
 * Helpers for remote-site work. They compose and split "FTP::site\dir|file" location strings, and
 * reserve and sweep uniquely named temporary files in the temp directory. Others check names, map
 * project paths onto transfer paths, and convert sizes and times for display and for the packed
 * date kept with upload results. The temp-file functions share the "qfftp*.tmp" naming, which
 * DeleteFtpTempFiles relies on to find what the others created.
 */
#include "remotelocation.h"
#include "filenames.h"

#include "sysprocs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

QString FtpLocationSite(const QString &Location)
{
    // The first five characters, "FTP::", are skipped unchecked: "FTP::site\dir|f" gives "site",
    // and no backslash gives an empty string.
    const QString rest = Location.mid(5);
    const qsizetype slash = rest.indexOf(u'\\');
    return slash < 0 ? QString() : rest.left(slash);
}

QString FtpLocationDir(const QString &Location)
{
    const qsizetype slash = Location.indexOf(u'\\');
    if (slash < 0)
        return QString();
    // The directory lies between the first backslash and the next bar: "FTP::s\/pub|a.txt" gives
    // "/pub".
    const qsizetype bar = Location.indexOf(u'|', slash + 1);
    if (bar < 0)
        return QString();
    return Location.mid(slash + 1, bar - slash - 1);
}

QString FtpLocationFile(const QString &Location)
{
    // The first bar anywhere in the string starts the file part: the example above gives "a.txt".
    const qsizetype bar = Location.indexOf(u'|');
    return bar < 0 ? QString() : Location.mid(bar + 1);
}

QString MakeFtpLocation(const QString &Site, const QString &Dir, const QString &File)
{
    return QStringLiteral("FTP::") + Site + u'\\' + Dir + u'|' + File;
}

namespace {

// Creates Path if it does not exist yet; false when it exists or cannot be made.
bool CreateExclusive(const QString &Path)
{
    // O_EXCL makes creation fail when the name already exists, so a reserved name is never handed
    // out twice; mode 0600 makes the file readable only by its owner.
    const int fd = ::open(FileNameBytes(Path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

// The empty file stays on disk, keeping the name reserved. Names are appended directly to the
// directory string; the loop gives up early if the directory is gone, and an empty string means
// failure.
QString NewFtpTempFileName()
{
    const QString dir = GetTempDirectory();
    if (dir.isEmpty())
        return QString();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name =
            dir + QStringLiteral("qfftp") + QString::number(QRandomGenerator::global()->bounded(999999)) + QStringLiteral(".tmp");
        if (CreateExclusive(name))
            return name;
        if (!QFileInfo(dir).isDir())
            break;
    }
    return QString();
}

// All Count files share one random number, as in qfftp123_0.tmp and qfftp123_1.tmp. If any name is
// taken, the files already made are removed and a new number is tried. After 1000 failures List
// stays empty.
void NewFtpTempFileNames(QStringList &List, int Count)
{
    List.clear();
    const QString dir = GetTempDirectory();
    if (dir.isEmpty() || Count <= 0)
        return;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString r = QString::number(QRandomGenerator::global()->bounded(999999));
        QStringList made;
        bool ok = true;
        for (int i = 0; i < Count && ok; ++i) {
            const QString name = dir + QStringLiteral("qfftp") + r + u'_' + QString::number(i) + QStringLiteral(".tmp");
            ok = CreateExclusive(name);
            if (ok)
                made << name;
        }
        if (ok) {
            List = made;
            return;
        }
        for (const QString &m : made)
            QFile::remove(m);
    }
}

void DeleteFtpTempFiles()
{
    const QString dir = GetTempDirectory();
    if (dir.isEmpty())
        return;
    // Hidden files are included, so that every matching temporary file is removed.
    const QStringList names = QDir(dir).entryList({QStringLiteral("qfftp*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString &n : names)
        QFile::remove(dir + n);
}

bool IsValidRemoteName(const QString &Name)
{
    if (Name.isEmpty())
        return false;
    for (QChar c : Name)
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

QString FileNameAfterBackslash(const QString &Path)
{
    // Either separator counts: "a\b/c.txt" gives "c.txt", and a path without separators comes back
    // whole.
    const qsizetype p = std::max(Path.lastIndexOf(u'/'), Path.lastIndexOf(u'\\'));
    return p < 0 ? Path : Path.mid(p + 1);
}

void ApplyTransferSubPath(const QString &SubPath, QString &LocalBaseDir, QString &InitialDir)
{
    if (SubPath.isEmpty())
        return;
    // An absolute SubPath replaces the base, and a relative one is joined with one slash: base
    // "/home/u" with "x/y" gives "/home/u/x/y", while an empty InitialDir becomes "x/y".
    if (SubPath.startsWith(u'/'))
        LocalBaseDir = SubPath;
    else if (LocalBaseDir.isEmpty() || LocalBaseDir.endsWith(u'/'))
        LocalBaseDir += SubPath;
    else
        LocalBaseDir += u'/' + SubPath;
    if (!InitialDir.isEmpty() && !InitialDir.endsWith(u'/'))
        InitialDir += u'/';
    InitialDir += SubPath;
}

bool ProjectRelativePath(const QString &File, const QString &Root, QString &Relative)
{
    // Root "/proj//" trims to "/proj", so the prefix is "/proj/", and File "/proj/a/b.c" gives
    // "a/b.c". Root "/" stays "/"; a File no longer than the prefix is rejected.
    QString root = Root;
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    if (root.isEmpty())
        return false;
    const QString prefix = root == u"/" ? root : root + u'/';
    if (File.size() <= prefix.size() || !File.startsWith(prefix))
        return false;
    Relative = File.mid(prefix.size());
    return true;
}

void SplitProjectSubPath(const QString &Relative, QString &SubPath, QString &Name)
{
    // "a/b.c" gives "a/" and "b.c"; without a slash p is -1, which leaves SubPath empty and Name
    // the whole text.
    const qsizetype p = Relative.lastIndexOf(u'/');
    SubPath = p < 0 ? QString() : Relative.left(p + 1);
    Name = Relative.mid(p + 1);
}

QString ProjectBaseDir(const QString &Root)
{
    QString root = Root;
    // All trailing slashes go before one is added back, so "/" gives "/".
    while (root.endsWith(u'/'))
        root.chop(1);
    return root + u'/';
}

QString FormatRemoteFileSize(qint64 Size)
{
    // The thresholds are 1024, 1024² and 1024³; 1536 gives "1.50 KB", with the locale's decimal
    // separator.
    const QLocale locale;
    if (Size < 1024)
        return QString::number(Size) + QStringLiteral(" b");
    if (Size < 1048576)
        return locale.toString(double(Size) / 1024.0, 'f', 2) + QStringLiteral(" KB");
    if (Size < 1073741824)
        return locale.toString(double(Size) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    return locale.toString(double(Size) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

// Packs the year minus 1980 into 7 bits, the month into 4 and the day into 5, then hours into 5,
// minutes into 6 and seconds halved into 5, so odd seconds lose one. 1980-01-01 00:00:00 gives
// 0x00210000; invalid times and years outside 1980–2107 give 0.
quint32 DateTimeToFileDate(const QDateTime &Time)
{
    const QDateTime t = Time.toLocalTime();
    const QDate d = t.date();
    const QTime c = t.time();
    if (!t.isValid() || d.year() < 1980 || d.year() > 2107)
        return 0;
    const quint32 date = quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day());
    const quint32 time = quint32(c.hour() << 11 | c.minute() << 5 | c.second() / 2);
    return date << 16 | time;
}

QDateTime FileDateToDateTime(quint32 FileDate)
{
    // Unpacks the fields packed by DateTimeToFileDate as local time; 0, or fields forming no valid
    // date or time, give an invalid QDateTime.
    const quint32 date = FileDate >> 16, time = FileDate & 0xFFFF;
    const QDate d(int(date >> 9) + 1980, int(date >> 5 & 15), int(date & 31));
    const QTime c(int(time >> 11), int(time >> 5 & 63), int(time & 31) * 2);
    if (FileDate == 0 || !d.isValid() || !c.isValid())
        return QDateTime();
    return QDateTime(d, c);
}

void AddTransferResult(QStringList &Results, const QString &Name, bool Upload, const QDateTime &Time)
{
    if (Name.isEmpty())
        return;
    // Entries are "name", or "name=packed date" for uploads; a name already present, compared up
    // to its '=', keeps the first entry and the new one is ignored.
    for (const QString &line : Results) {
        const qsizetype eq = line.indexOf(u'=');
        if ((eq < 0 ? QStringView(line) : QStringView(line).left(eq)) == Name)
            return;
    }
    Results << (Upload ? Name + u'=' + QString::number(DateTimeToFileDate(Time)) : Name);
}
