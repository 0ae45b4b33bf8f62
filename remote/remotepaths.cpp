/*
 * Pure, stateless string helpers for remote paths, names, permission modes and site addresses,
 * plus one lookup of a local file's size. Each function stands alone. RemoteUrl uses IsIPv6Literal
 * to put a host in brackets, and IsSafeLocalComponent builds on IsSafeRemoteName.
 */
#include "remotepaths.h"

#include <QFileInfo>
#include <arpa/inet.h>
#include <QUrl>

QString AbsoluteRemotePath(const QString &CurrentDir, const QString &Name)
{
    if (Name.startsWith(u'/'))
        return Name;
    if (CurrentDir.isEmpty())
        return u'/' + Name;
    // A trailing "\" also counts as a separator, so "/www\" with "a" gives "/www\a", not
    // "/www\/a".
    if (CurrentDir.endsWith(u'/') || CurrentDir.endsWith(u'\\'))
        return CurrentDir + Name;
    return CurrentDir + u'/' + Name;
}

QString RemoteParentDir(const QString &Dir)
{
    const qsizetype p = Dir.lastIndexOf(u'/');
    // p is -1 when there is no "/" and 0 for the root slash, so both "a" and "/a" give "/".
    if (p < 1)
        return QStringLiteral("/");
    return Dir.left(p);
}

QString RemoteFileExt(const QString &Name)
{
    const qsizetype slash = Name.lastIndexOf(u'/');
    const QString base = slash >= 0 ? Name.mid(slash + 1) : Name;
    const qsizetype dot = base.lastIndexOf(u'.');
    // A dot at position 0 is a leading dot, so ".htaccess" has no extension, while "a.tar.gz"
    // gives ".gz". Only "/" counts as a separator here.
    if (dot <= 0)
        return QString();
    return base.mid(dot);
}

bool IsAsciiExtension(const QString &List, const QString &Ext)
{
    if (Ext.isEmpty())
        return false;
    const QString bare = Ext.startsWith(u'.') ? Ext.mid(1) : Ext;
    const QStringList items = List.split(u',');
    for (const QString &item : items)
        if (item.trimmed().compare(bare, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

qint64 LocalFileSize(const QString &FileName)
{
    const QFileInfo fi(FileName);
    return fi.exists() ? fi.size() : 0;
}

int PermissionTextToMode(const QString &Text)
{
    if (Text.size() < 10)
        return 0;
    static const int weights[9] = {400, 200, 100, 40, 20, 10, 4, 2, 1};
    static const char letters[9] = {'r', 'w', 'x', 'r', 'w', 'x', 'r', 'w', 'x'};
    int mode = 0;
    // Each matching place adds its octal digit's weight written in decimal, so "-rw-r-----" adds
    // 400+200+40 and gives 640.
    for (int i = 0; i < 9; ++i) {
        const QChar c = Text[i + 1];
        if (c == QLatin1Char(letters[i]))
            mode += weights[i];
    }
    return mode;
}

int ModeToPermissionBits(int Mode)
{
    if (Mode < 0 || Mode > 777)
        return -1;
    // 644 splits into 6, 4 and 4 and gives (6<<6)|(4<<3)|4 = 420, which is 0644. 680 fails because
    // its middle digit is 8.
    const int o = Mode / 100, g = Mode / 10 % 10, a = Mode % 10;
    if (o > 7 || g > 7 || a > 7)
        return -1;
    return (o << 6) | (g << 3) | a;
}

bool IsSafeRemoteName(const QString &Name)
{
    if (Name.isEmpty())
        return false;
    for (QChar c : Name)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return true;
}

bool IsSafeLocalComponent(const QString &Name)
{
    if (!IsSafeRemoteName(Name) || Name == u"." || Name == u"..")
        return false;
    return !Name.contains(u'/') && !Name.contains(u'\\');
}

bool IsIPv6Literal(const QString &Host)
{
    in6_addr a;
    QString h = Host;
    // The zone after "%" is cut off before parsing, so "fe80::1%eth0" is tested as "fe80::1". The
    // text must also contain a ":" besides parsing.
    const qsizetype pct = h.indexOf(u'%'); // zone index
    if (pct >= 0)
        h.truncate(pct);
    return h.contains(u':') && inet_pton(AF_INET6, h.toLatin1().constData(), &a) == 1;
}

QString RemoteUrl(const TFtpConnectionData &Connection, const QString &CurrentDir)
{
    QString scheme = QStringLiteral("ftp");
    int defPort = 21;
    if (Connection.ServerType == fstSFTP) {
        scheme = QStringLiteral("sftp");
        defPort = 22;
    } else if (Connection.ServerType == fstFTPSImplicit) {
        scheme = QStringLiteral("ftps");
        defPort = 990;
    }
    QString host = Connection.Server;
    if (IsIPv6Literal(host))
        host = u'[' + host + u']';
    const int port = Connection.Port & 0xFFFF;
    QString r = scheme + QStringLiteral("://") + host;
    if (port != defPort)
        r += u':' + QString::number(port);
    r += u'/';
    // The root adds nothing past the host's "/". Otherwise the folder's leading "/" is dropped,
    // because the one after the host stands for it, and characters outside the kept set are
    // percent-encoded: "/www/a b" gives ".../www/a%20b/".
    if (!CurrentDir.isEmpty() && CurrentDir != u"/") {
        QString dir = CurrentDir.startsWith(u'/') ? CurrentDir.mid(1) : CurrentDir;
        r += QString::fromLatin1(QUrl::toPercentEncoding(dir, "/!$&'()*+,;=:@~"));
        if (!r.endsWith(u'/'))
            r += u'/';
    }
    return r;
}
