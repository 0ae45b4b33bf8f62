/*
 * Reads character-entity lists from an INI-style data file and uses its Replacement section to
 * convert text between entities and characters. ReadCharEntities turns each "code=value" line of a
 * section into a TCharEntity. ReplaceCharEntities applies each pair by plain string replacement,
 * in file order, so an earlier pair's output can be matched by a later one.
 */
#include "charentities.h"

#include "appfolders.h"
#include "datafile.h"
#include "programfolder.h"

#include <QFileInfo>

QList<TCharEntity> ReadCharEntities(const QString &FileName, const QString &Section)
{
    QList<TCharEntity> list;
    // A missing file or a read error gives an empty list rather than an exception.
    if (!QFileInfo(FileName).isFile())
        return list;
    QStringList lines;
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
        const uint code = line.left(eq).trimmed().toUInt(&ok);
        TCharEntity e;
        // A non-numeric code or one above 0x10FFFF gives a NUL character; e.g. "65=&A;|letter"
        // gives "A", entity "&A;" and description "letter".
        e.Character = ok && code <= 0x10FFFF ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1)
                                             : QString(QChar(0));
        const QString value = line.mid(eq + 1);
        const qsizetype bar = value.indexOf(u'|');
        // Outside Replacement, a value with no '|' is all description; inside Replacement it is
        // the entity with no description.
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

QString ReplaceCharEntities(const QString &Text, bool EntitiesToChars, const QString &FileName)
{
    // An empty FileName falls back to entities.ini in the program data folder.
    const QString file = FileName.isEmpty() ? ProgramDataFolder() + QStringLiteral("/entities.ini") : FileName;
    QString text = Text;
    for (const TCharEntity &e : ReadCharEntities(file, QStringLiteral("Replacement"))) {
        // Entries without an entity are skipped, so replace never searches for an empty string.
        if (e.Entity.isEmpty() || e.Character.isEmpty())
            continue;
        if (EntitiesToChars)
            text.replace(e.Entity, e.Character);
        else
            text.replace(e.Character, e.Entity);
    }
    return text;
}
