/*
 * Turns raw directory listing bytes into file items and picks the MLST facts to request.
 * ParseListing splits the data at LF, drops a trailing CR and empty lines, and hands each line to
 * the MLSD fact parser. LIST output goes instead to the Unix ls-style parser, with the DOS-style
 * parser as fallback. "." and ".." entries are dropped, and one MLSD time cache lives for a whole
 * listing so that repeated modify values are converted once. MlstFactsToAsk reads a FEAT line and
 * builds the OPTS MLST argument.
 */
#include "ftplisting.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cstring>

namespace {

const char *const kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                 "jul", "aug", "sep", "oct", "nov", "dec"};

// Matches the first three letters case-insensitively. Anything else gives 0, which makes the Unix
// parser reject the line.
int MonthOf(const QString &M)
{
    const QString m = M.left(3).toLower();
    for (int i = 0; i < 12; ++i)
        if (m == QLatin1String(kMonths[i]))
            return i + 1;
    return 0;
}

// The group column is optional. The name is everything after the single space that follows the
// time or year, so inner and extra leading spaces survive. "-rw-r--r-- 1 owner staff 1234 Mar 5
// 14:07 a b.txt" gives a 1234-byte file named "a b.txt".
std::optional<TRemoteFileItem> ParseUnix(const QString &Line, const QDateTime &Now)
{
    // type+perms, links, owner, [group], size, month, day, time-or-year, name
    static const QRegularExpression re(QStringLiteral(
        R"(^([bcdlps\-])([rwxsStTlL\-]{9})[+@.]?\s+(\d+)\s+(\S+)\s+(?:(\S+)\s+)?(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
    const QRegularExpressionMatch m = re.match(Line);
    if (!m.hasMatch())
        return std::nullopt;
    const int month = MonthOf(m.captured(7));
    if (month == 0)
        return std::nullopt;
    TRemoteFileItem it;
    const QChar type = m.captured(1)[0];
    it.ItemAttrib = m.captured(1) + m.captured(2);
    it.OwnerName = m.captured(4);
    it.GroupName = m.captured(5);
    it.Size = m.captured(6).toLongLong();
    const int day = m.captured(8).toInt();
    const QString ty = m.captured(9);
    QDate date;
    QTime time(0, 0);
    // A time means the year is not shown. The current year is assumed and moved back one when that
    // puts the date more than a day past Now, so with Now in January a December entry showing a
    // time lands in the previous year. A shown year gets midnight as its time.
    if (ty.contains(u':')) {
        time = QTime::fromString(ty, QStringLiteral("H:mm"));
        date = QDate(Now.date().year(), month, day);
        if (date.isValid() && date > Now.date().addDays(1))
            date = QDate(Now.date().year() - 1, month, day);
    } else {
        date = QDate(ty.toInt(), month, day);
    }
    it.ModifiedDate = QDateTime(date, time);
    QString name = m.captured(10);
    // For links only the part before " -> " is kept as the name; the target is discarded.
    if (type == u'l') {
        const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
        if (arrow >= 0)
            name.truncate(arrow);
        it.ItemType = ritLink;
    } else if (type == u'd') {
        it.ItemType = ritDirectory;
    } else if (type == u'-') {
        it.ItemType = ritFile;
    } else {
        it.ItemType = ritDirectory; // other entry types count as folders
    }
    it.Name = name;
    return it;
}

// Reads month-day-year, a 12- or 24-hour time, then <DIR> or a size, then the name. Two-digit
// years below 70 become 20xx and the others 19xx, so "05" gives 2005 and "99" 1999. 12 AM becomes
// hour 0, 1 PM hour 13, and 12 PM stays 12.
std::optional<TRemoteFileItem> ParseDos(const QString &Line)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{2})-(\d{2})-(\d{2,4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    const QRegularExpressionMatch m = re.match(Line);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString ampm = m.captured(6).toUpper();
    if (ampm == u"PM" && hour < 12)
        hour += 12;
    if (ampm == u"AM" && hour == 12)
        hour = 0;
    TRemoteFileItem it;
    it.ModifiedDate = QDateTime(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()),
                                QTime(hour, m.captured(5).toInt()));
    if (m.captured(7) == u"<DIR>") {
        it.ItemType = ritDirectory;
        it.ItemAttrib = QStringLiteral("<DIR>");
    } else {
        it.ItemType = ritFile;
        it.Size = m.captured(7).toLongLong();
    }
    it.Name = m.captured(8);
    return it;
}

} // namespace

std::optional<TRemoteFileItem> ParseListLine(const QString &Line, const QDateTime &Now)
{
    // Blank lines and "total N" summary lines yield nothing, as does any line that neither format
    // matches.
    if (Line.trimmed().isEmpty() || Line.startsWith(QStringLiteral("total "), Qt::CaseInsensitive))
        return std::nullopt;
    if (auto u = ParseUnix(Line, Now))
        return u;
    return ParseDos(Line);
}

namespace {

// Whole-key, case-insensitive match; StartsWithNoCase below compares only the prefix.
bool KeyIs(QByteArrayView Key, const char *Name)
{
    const qsizetype n = qsizetype(std::strlen(Name));
    return Key.size() == n && qstrnicmp(Key.data(), Name, n) == 0;
}

bool StartsWithNoCase(QByteArrayView Value, const char *Prefix)
{
    const qsizetype n = qsizetype(std::strlen(Prefix));
    return Value.size() >= n && qstrnicmp(Value.data(), Prefix, n) == 0;
}

// "YYYYMMDDHHMMSS[.sss]" in UTC, as local time; invalid for anything else.
// Listings give many entries the same time: the last conversion is kept.
struct TMlsdTimeCache
{
    QByteArray Raw;
    QDateTime Local;
};

QDateTime MlsdTime(QByteArrayView Value, TMlsdTimeCache &Cache)
{
    // Only the first 14 bytes are looked at, so fractional seconds are ignored and values
    // differing only there share a cache hit.
    const QByteArrayView raw = Value.first(std::min<qsizetype>(Value.size(), 14));
    if (raw.size() == Cache.Raw.size() && raw == QByteArrayView(Cache.Raw))
        return Cache.Local;
    int f[6] = {};
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    qsizetype at = 0;
    // The six fields must be all digits, with widths 4,2,2,2,2,2. Shorter input, a non-digit, or
    // an impossible date or time gives an invalid QDateTime, which is cached like a valid one.
    bool ok = raw.size() == 14;
    for (int i = 0; i < 6 && ok; ++i)
        for (int k = 0; k < widths[i]; ++k, ++at) {
            const char c = raw[at];
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            f[i] = f[i] * 10 + (c - '0');
        }
    QDateTime local;
    if (ok) {
        const QDate d(f[0], f[1], f[2]);
        const QTime t(f[3], f[4], f[5]);
        if (d.isValid() && t.isValid())
            local = QDateTime(d, t, Qt::UTC).toLocalTime();
    }
    Cache.Raw = raw.toByteArray();
    Cache.Local = local;
    return local;
}

// The facts end at the first space and the name is everything after it, so names may hold spaces
// and semicolons. A fact without "=" is skipped.
std::optional<TRemoteFileItem> ParseMlsdBytes(QByteArrayView Line, TMlsdTimeCache &Times)
{
    const qsizetype sp = Line.indexOf(' ');
    if (sp < 0)
        return std::nullopt;
    TRemoteFileItem it;
    QByteArrayView unixMode, type;
    bool unixLink = false;
    const QByteArrayView facts = Line.first(sp);
    qsizetype pos = 0;
    while (pos < facts.size()) {
        qsizetype semi = facts.indexOf(';', pos);
        if (semi < 0)
            semi = facts.size();
        const QByteArrayView f = facts.sliced(pos, semi - pos);
        pos = semi + 1;
        const qsizetype eq = f.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArrayView key = f.first(eq), val = f.sliced(eq + 1);
        if (KeyIs(key, "type")) {
            type = val;
            if (StartsWithNoCase(val, "os.unix=sl") || StartsWithNoCase(val, "os.unix=symlink"))
                unixLink = true;
        } else if (KeyIs(key, "size") || (KeyIs(key, "sizd") && it.Size == 0)) {
            it.Size = val.toLongLong();
        } else if (KeyIs(key, "modify")) {
            it.ModifiedDate = MlsdTime(val, Times);
        } else if (KeyIs(key, "unix.mode")) {
            unixMode = val;
        } else if (KeyIs(key, "unix.ownername") || (KeyIs(key, "unix.owner") && it.OwnerName.isEmpty())) {
            it.OwnerName = QString::fromUtf8(val);
        } else if (KeyIs(key, "unix.groupname") || (KeyIs(key, "unix.group") && it.GroupName.isEmpty())) {
            it.GroupName = QString::fromUtf8(val);
        } else if (KeyIs(key, "perm") && unixMode.isEmpty() && it.ItemAttrib.isEmpty()) {
            it.ItemAttrib = QString::fromUtf8(val);
        }
    }
    // Entries for the listed folder itself and its parent are skipped. A type that is none of dir,
    // a Unix symlink or file counts as a folder.
    if (KeyIs(type, "cdir") || KeyIs(type, "pdir"))
        return std::nullopt;
    if (KeyIs(type, "dir"))
        it.ItemType = ritDirectory;
    else if (unixLink)
        it.ItemType = ritLink;
    else if (KeyIs(type, "file"))
        it.ItemType = ritFile;
    else
        it.ItemType = ritDirectory;
    // unix.mode must be octal digits. The bits guard rejects a value before another digit could
    // overflow it, and perm is then kept. "4755" gives "-rwsr-xr-x", and "1777" on a folder gives
    // "drwxrwxrwt".
    if (!unixMode.isEmpty()) {
        bool ok = true;
        int bits = 0;
        for (const char c : unixMode) {
            if (c < '0' || c > '7' || bits > 0777777) {
                ok = false;
                break;
            }
            bits = bits * 8 + (c - '0');
        }
        if (ok) {
            QString t = it.ItemType == ritDirectory ? QStringLiteral("d") : it.ItemType == ritLink ? QStringLiteral("l") : QStringLiteral("-");
            const char *rwx = "rwxrwxrwx";
            for (int i = 0; i < 9; ++i)
                t += (bits & (1 << (8 - i))) ? QChar(QLatin1Char(rwx[i])) : QChar(u'-');
            if (bits & 04000)
                t[3] = t[3] == u'x' ? u's' : u'S';
            if (bits & 02000)
                t[6] = t[6] == u'x' ? u's' : u'S';
            if (bits & 01000)
                t[9] = t[9] == u'x' ? u't' : u'T';
            it.ItemAttrib = t;
        }
    }
    it.Name = QString::fromUtf8(Line.sliced(sp + 1));
    return it;
}

} // namespace

// Parses one line with a fresh time cache, so nothing carries over between calls.
std::optional<TRemoteFileItem> ParseMlsdLine(const QString &Line)
{
    TMlsdTimeCache times;
    return ParseMlsdBytes(Line.toUtf8(), times);
}

TRemoteFileList ParseListing(const QByteArray &Data, bool Mlsd, const QDateTime &Now)
{
    TRemoteFileList out;
    TMlsdTimeCache times;
    const QByteArrayView all(Data);
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype nl = all.indexOf('\n', pos);
        if (nl < 0)
            nl = all.size();
        QByteArrayView l = all.sliced(pos, nl - pos);
        pos = nl + 1;
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.isEmpty())
            continue;
        const std::optional<TRemoteFileItem> it = Mlsd ? ParseMlsdBytes(l, times) : ParseListLine(QString::fromUtf8(l), Now);
        if (!it || it->Name == u"." || it->Name == u"..")
            continue;
        out.append(*it);
    }
    return out;
}

// Feature is a line such as "MLST type*;size*;modify*;perm*;UNIX.mode;", where a trailing * marks
// facts the server already sends. The facts wanted are type, size, modify, UNIX.mode (else perm),
// UNIX.ownername (else UNIX.owner) and UNIX.groupname (else UNIX.group). Each is taken only if
// offered, spelled as the server spells it. For that example the result is
// "type;size;modify;UNIX.mode;".
QString MlstFactsToAsk(const QString &Feature)
{
    QString list = Feature.trimmed();
    if (!list.startsWith(QStringLiteral("MLST"), Qt::CaseInsensitive))
        return QString();
    list = list.mid(4).trimmed();
    QStringList offered, current;
    for (QString f : list.split(u';', Qt::SkipEmptyParts)) {
        f = f.trimmed();
        const bool on = f.endsWith(u'*');
        if (on)
            f.chop(1);
        if (f.isEmpty())
            continue;
        offered << f;
        if (on)
            current << f.toLower();
    }
    const auto find = [&](const char *Name) {
        for (const QString &f : std::as_const(offered))
            if (f.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0)
                return f;
        return QString();
    };
    const auto firstOf = [&](std::initializer_list<const char *> Names) {
        for (const char *n : Names)
            if (const QString f = find(n); !f.isEmpty())
                return f;
        return QString();
    };
    QStringList want;
    for (const QString &f : {firstOf({"type"}), firstOf({"size"}), firstOf({"modify"}), firstOf({"UNIX.mode", "perm"}),
                             firstOf({"UNIX.ownername", "UNIX.owner"}), firstOf({"UNIX.groupname", "UNIX.group"})})
        if (!f.isEmpty())
            want << f;
    if (want.isEmpty())
        return QString();
    QStringList wantLower;
    for (const QString &f : std::as_const(want))
        wantLower << f.toLower();
    wantLower.sort();
    current.sort();
    // Both lists are compared in lower case and sorted. An empty result therefore means the server
    // already sends exactly the wanted set, and no OPTS is needed.
    if (wantLower == current)
        return QString();
    return want.join(u';') + u';';
}
