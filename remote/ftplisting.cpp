#include "ftplisting.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

const char *const kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                 "jul", "aug", "sep", "oct", "nov", "dec"};

int MonthOf(const QString &M)
{
    const QString m = M.left(3).toLower();
    for (int i = 0; i < 12; ++i)
        if (m == QLatin1String(kMonths[i]))
            return i + 1;
    return 0;
}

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
    if (Line.trimmed().isEmpty() || Line.startsWith(QStringLiteral("total "), Qt::CaseInsensitive))
        return std::nullopt;
    if (auto u = ParseUnix(Line, Now))
        return u;
    return ParseDos(Line);
}

std::optional<TRemoteFileItem> ParseMlsdLine(const QString &Line)
{
    const qsizetype sp = Line.indexOf(u' ');
    if (sp < 0)
        return std::nullopt;
    TRemoteFileItem it;
    it.Name = Line.mid(sp + 1);
    QString unixMode;
    QString type;
    bool unixLink = false;
    const QStringList facts = Line.left(sp).split(u';', Qt::SkipEmptyParts);
    for (const QString &f : facts) {
        const qsizetype eq = f.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = f.left(eq).toLower();
        const QString val = f.mid(eq + 1);
        if (key == u"type") {
            type = val.toLower();
            if (type.startsWith(QStringLiteral("os.unix=sl")) || type.startsWith(QStringLiteral("os.unix=symlink")))
                unixLink = true;
        } else if (key == u"size" || (key == u"sizd" && it.Size == 0)) {
            it.Size = val.toLongLong();
        } else if (key == u"modify") {
            QDateTime d = QDateTime::fromString(val.left(14), QStringLiteral("yyyyMMddHHmmss"));
            d.setTimeSpec(Qt::UTC);
            it.ModifiedDate = d.toLocalTime();
        } else if (key == u"unix.mode") {
            unixMode = val;
        } else if (key == u"unix.ownername" || (key == u"unix.owner" && it.OwnerName.isEmpty())) {
            it.OwnerName = val;
        } else if (key == u"unix.groupname" || (key == u"unix.group" && it.GroupName.isEmpty())) {
            it.GroupName = val;
        } else if (key == u"perm" && unixMode.isEmpty() && it.ItemAttrib.isEmpty()) {
            it.ItemAttrib = val;
        }
    }
    if (type == u"cdir" || type == u"pdir")
        return std::nullopt;
    if (type == u"dir")
        it.ItemType = ritDirectory;
    else if (unixLink)
        it.ItemType = ritLink;
    else if (type == u"file")
        it.ItemType = ritFile;
    else
        it.ItemType = ritDirectory;
    if (!unixMode.isEmpty()) {
        bool ok = false;
        const int bits = unixMode.toInt(&ok, 8);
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
    return it;
}

TRemoteFileList ParseListing(const QByteArray &Data, bool Mlsd, const QDateTime &Now)
{
    TRemoteFileList out;
    const QList<QByteArray> lines = Data.split('\n');
    for (QByteArray l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.isEmpty())
            continue;
        const QString line = QString::fromUtf8(l);
        const std::optional<TRemoteFileItem> it = Mlsd ? ParseMlsdLine(line) : ParseListLine(line, Now);
        if (!it || it->Name == u"." || it->Name == u"..")
            continue;
        out.append(*it);
    }
    return out;
}
