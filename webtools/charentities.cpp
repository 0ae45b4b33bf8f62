/*
 * Reads character and entity lines from an INI section and converts text between characters and
 * their entities. ReplaceCharEntities gets the [Replacement] table from LoadTable, which keeps one
 * shared table and builds a new one when the file name or the file's bytes differ from the cached
 * table. A table whose every line passes FitsOnePass also gets lookup maps and is applied in one
 * scan of the text; any other table is applied with QString::replace, line by line in file order.
 */
#include "charentities.h"

#include "datafile.h"
#include "programfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <memory>
#include <vector>

QList<TCharEntity> ReadCharEntities(const QString &FileName, const QString &Section)
{
    QList<TCharEntity> list;
    if (!QFileInfo(FileName).isFile())
        return list;
    QStringList lines;
    // A read error thrown by TMemDataFile also gives the empty list, since nothing was added yet.
    try {
        const TMemDataFile file(FileName);
        file.ReadSectionValues(Section, lines);
    } catch (const std::exception &) {
        return list;
    }
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        bool ok = false;
        // A non-number or a code above U+10FFFF becomes the one-character string holding U+0000,
        // not an empty string; a code beyond the BMP becomes two UTF-16 units.
        const uint code = line.left(eq).trimmed().toUInt(&ok);
        TCharEntity e;
        e.Character = ok && code <= 0x10FFFF ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1)
                                             : QString(QChar(0));
        const QString value = line.mid(eq + 1);
        const qsizetype bar = value.indexOf(u'|');
        // Only outside [Replacement] (compared without case) is a value without "|" all
        // description; in [Replacement] such a value is all entity, e.g. "169=&copy;" gives entity
        // "&copy;" and no description.
        if (bar < 0 && Section.compare(QLatin1String("Replacement"), Qt::CaseInsensitive) != 0) {
            e.Description = value;
        } else {
            e.Entity = bar < 0 ? value : value.left(bar);
            e.Description = bar < 0 ? QString() : value.mid(bar + 1);
        }
        list << e;
    }
    return list;
}

namespace {

// The conversion table of one file, with the lookups of the one-pass form.
struct TEntityTable
{
    QString FileName;
    QByteArray Content; // the file as read: a change of it reads the table again
    QList<TCharEntity> Lines;
    bool OnePass = false;
    std::vector<qint32> Bmp;                 // code unit -> index into Lines (-1 none)
    QHash<char32_t, qsizetype> Supplementary; // code point beyond the BMP -> index
    QHash<QString, qsizetype> ByEntity;      // entity -> index (the first line wins)
    qsizetype LongestEntity = 0;
};

// True only for a non-ASCII character of one UTF-16 unit, or two starting with a high surrogate,
// paired with an "&...;" entity whose inner characters are ASCII without "&" or ";". The text an
// entity brings in is then ASCII and can never match a later character line.
bool FitsOnePass(const TCharEntity &E)
{
    const QString &c = E.Character;
    const QString &n = E.Entity;
    if (c.isEmpty() || c.at(0).unicode() < 128)
        return false;
    if (c.size() != 1 && !(c.size() == 2 && c.at(0).isHighSurrogate()))
        return false;
    if (n.size() < 3 || n.front() != u'&' || n.back() != u';')
        return false;
    for (qsizetype i = 1; i + 1 < n.size(); ++i)
        if (n.at(i).unicode() >= 128 || n.at(i) == u'&' || n.at(i) == u';')
            return false;
    return true;
}

std::shared_ptr<const TEntityTable> LoadTable(const QString &FileName)
{
    static QMutex mutex;
    static std::shared_ptr<const TEntityTable> cached;
    QByteArray content;
    // The bytes are read outside the lock; a file that cannot be opened compares as empty content.
    if (QFile file(FileName); file.open(QIODevice::ReadOnly))
        content = file.readAll();
    QMutexLocker lock(&mutex);
    if (cached && cached->FileName == FileName && cached->Content == content)
        return cached;
    auto t = std::make_shared<TEntityTable>();
    t->FileName = FileName;
    t->Content = content;
    // Lines with an empty entity or character are dropped; a line whose code was not a number
    // keeps its U+0000 character, fails FitsOnePass and so turns the whole table line by line.
    for (const TCharEntity &e : ReadCharEntities(FileName, QStringLiteral("Replacement")))
        if (!e.Entity.isEmpty() && !e.Character.isEmpty())
            t->Lines << e;
    // An empty table stays one-pass with every Bmp entry -1, so both conversions return the text
    // unchanged.
    t->OnePass = true;
    for (const TCharEntity &e : std::as_const(t->Lines))
        if (!FitsOnePass(e)) {
            t->OnePass = false;
            break;
        }
    if (t->OnePass) {
        t->Bmp.assign(0x10000, -1);
        for (qsizetype i = 0; i < t->Lines.size(); ++i) {
            const QString &c = t->Lines[i].Character;
            if (c.size() == 1) {
                if (t->Bmp[c.at(0).unicode()] < 0)
                    t->Bmp[c.at(0).unicode()] = qint32(i);
            } else {
                t->Supplementary.insert(QChar::surrogateToUcs4(c.at(0), c.at(1)), i);
            }
            if (!t->ByEntity.contains(t->Lines[i].Entity))
                t->ByEntity.insert(t->Lines[i].Entity, i);
            t->LongestEntity = std::max(t->LongestEntity, t->Lines[i].Entity.size());
        }
        // For a character listed twice the first line wins.
        for (qsizetype i = t->Lines.size() - 1; i >= 0; --i) {
            const QString &c = t->Lines[i].Character;
            if (c.size() == 2)
                t->Supplementary.insert(QChar::surrogateToUcs4(c.at(0), c.at(1)), i);
        }
    }
    cached = t;
    return t;
}

QString CharsToEntities(const TEntityTable &T, const QString &Text)
{
    QString out;
    out.reserve(Text.size() + Text.size() / 8);
    const QChar *p = Text.constData();
    const qsizetype n = Text.size();
    qsizetype copied = 0;
    // copied marks the first character not yet in out; unchanged runs are appended only when a
    // replacement is found.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u < 128)
            continue;
        qsizetype line = -1;
        qsizetype width = 1;
        // A valid surrogate pair is looked up as one code point; a lone surrogate goes through
        // Bmp, which holds only one-unit characters.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            line = T.Supplementary.value(QChar::surrogateToUcs4(u, p[i + 1].unicode()), -1);
            width = 2;
        } else {
            line = T.Bmp[u];
        }
        if (line < 0) {
            i += width - 1;
            continue;
        }
        out.append(p + copied, i - copied);
        out.append(T.Lines[line].Entity);
        i += width - 1;
        copied = i + 1;
    }
    // copied is at least 1 after any replacement, so 0 means none and the original string is
    // returned.
    if (copied == 0)
        return Text;
    out.append(p + copied, n - copied);
    return out;
}

QString EntitiesToChars(const TEntityTable &T, const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    const QChar *p = Text.constData();
    const qsizetype n = Text.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != u'&')
            continue;
        // With LongestEntity 6 and "&copy;" at i, limit is i+6 and the ";" is found at i+5; a
        // longer candidate hits the limit and stays as text.
        const qsizetype limit = std::min(n, i + T.LongestEntity);
        qsizetype j = i + 1;
        // Stopping at "&" leaves "&&copy;" to the next position, where "&copy;" matches.
        while (j < limit && p[j] != u';' && p[j] != u'&')
            ++j;
        if (j >= limit || p[j] != u';')
            continue;
        const qsizetype line = T.ByEntity.value(QStringView(p + i, j - i + 1).toString(), -1);
        if (line < 0)
            continue;
        out.append(p + copied, i - copied);
        out.append(T.Lines[line].Character);
        copied = j + 1;
        i = j;
    }
    if (copied == 0)
        return Text;
    out.append(p + copied, n - copied);
    return out;
}

} // namespace

QString ReplaceCharEntities(const QString &Text, bool EntitiesToChars, const QString &FileName)
{
    const QString file = FileName.isEmpty() ? ProgramDataFolder() + QStringLiteral("/entities.ini") : FileName;
    const std::shared_ptr<const TEntityTable> table = LoadTable(file);
    if (table->OnePass)
        return EntitiesToChars ? ::EntitiesToChars(*table, Text) : CharsToEntities(*table, Text);
    QString text = Text;
    for (const TCharEntity &e : table->Lines) {
        if (EntitiesToChars)
            text.replace(e.Entity, e.Character);
        else
            text.replace(e.Character, e.Entity);
    }
    return text;
}
